#pragma once

#include "app/form_registry.h"
#include "fake_host.h"
#include "store/store.h"

#include <QTest>

#include <memory>

// The whole program on a fake host: a fresh program folder, a store of the list in it and
// a registry per test. `exitStatus` stays -1 until the program ends.
struct AppFixture {
    // `bibles` are the installed Bibles the editor sees; none by default.
    explicit AppFixture(BibleLibrary *bibles = nullptr)
        : forms(host, store, host, bibles, [this](int status) { exitStatus = status; })
    {
    }

    FakeHost host;
    Store store{Store::listPathIn(host.programFolder())};
    int exitStatus = -1;
    FormRegistry forms;

    template <class W>
    W *window(FormId id) const
    {
        return qobject_cast<W *>(forms.form(id));
    }
    template <class W>
    W *child(FormId id, const char *name) const
    {
        QWidget *form = forms.form(id);
        return form ? form->findChild<W *>(QLatin1String(name)) : nullptr;
    }
    QString dataPath() const { return host.path(QStringLiteral("Pellan.Dat")); }
};
