#include "editor.h"

#include "host/host.h"
#include "host/layout.h"

Editor::Editor(FormContext &context)
    : Form(context, FormId::Editor)
{
    setObjectName(QStringLiteral("Editor"));
    setWindowTitle(QStringLiteral("Favorite Morningquill Changes"));
    sizeTwips(this, 9105, 4845);
}

void Editor::Form_Load()
{
    centreOnScreen();
    forms().unload(FormId::Calendar);
    host().setBusy(this, false);
    forms().show(FormId::Editor);
}
