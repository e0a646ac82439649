/*
 * Picks the Bible that verses are filled from and stores the user's choice. chooseBible() writes a
 * name to the settings, and chosenBible() reads it back and checks it against the list it is
 * given.
 */
#include "bible_choice.h"

#include <QSettings>

#include <algorithm>
#include <functional>

namespace {

// The program's settings live in the desktop's usual place for them, under its own name.
const QString kSettingsName = QStringLiteral("Morningquill");
const QString kChoiceKey = QStringLiteral("Bible/FillFrom");

bool isKingJames(const BibleInfo &bible)
{
    return bible.abbreviation.compare(QLatin1String("KJV"), Qt::CaseInsensitive) == 0
        || bible.name.compare(QLatin1String("KJV"), Qt::CaseInsensitive) == 0;
}

bool isEnglish(const BibleInfo &bible)
{
    // The separator is part of the prefix, so "en-GB" and "en_US" match but another language's
    // code such as "enm" does not.
    return bible.language == QLatin1String("en") || bible.language.startsWith(QLatin1String("en-"))
        || bible.language.startsWith(QLatin1String("en_"));
}

} // namespace

QString chosenBible(const QList<BibleInfo> &bibles)
{
    if (bibles.isEmpty())
        return QString();
    QSettings settings(kSettingsName, kSettingsName);
    const QString chosen = settings.value(kChoiceKey).toString();
    const auto named = [&](const BibleInfo &bible) { return bible.name == chosen; };
    // Each rule searches the whole list before the next is tried, so a KJV in last place still
    // wins over an English Bible in first place.
    for (const auto &rule : {std::function<bool(const BibleInfo &)>(named), std::function(isKingJames),
                             std::function(isEnglish)}) {
        const auto found = std::find_if(bibles.begin(), bibles.end(), rule);
        if (found != bibles.end())
            return found->name;
    }
    return bibles.first().name;
}

void chooseBible(const QString &name)
{
    QSettings settings(kSettingsName, kSettingsName);
    settings.setValue(kChoiceKey, name);
}
