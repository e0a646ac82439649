#include "sword_library.h"

#include "verse_text.h"

#include <QFile>
#include <QRegularExpression>

#include <cstring>

#include <markupfiltmgr.h>
#include <swbuf.h>
#include <swlog.h>
#include <swmgr.h>
#include <swmodule.h>
#include <versekey.h>

struct SwordLibrary::Loaded {
    std::unique_ptr<sword::SWMgr> manager;
    QList<BibleInfo> bibles;
};

namespace {

QString text(const char *value)
{
    return value ? QString::fromUtf8(value).trimmed() : QString();
}

std::unique_ptr<SwordLibrary::Loaded> load(const std::optional<QString> &modulePath)
{
    // The library writes its complaints about odd module files to the terminal; a user
    // who starts the editor has no use for them.
    sword::SWLog::getSystemLog()->setLogLevel(sword::SWLog::LOG_ERROR);
    auto loaded = std::make_unique<SwordLibrary::Loaded>();
    auto *filters = new sword::MarkupFilterMgr(sword::FMT_PLAIN);
    if (modulePath) {
        const QByteArray path = QFile::encodeName(*modulePath);
        loaded->manager = std::make_unique<sword::SWMgr>(path.constData(), true, filters, false, false);
    } else {
        loaded->manager = std::make_unique<sword::SWMgr>(filters);
    }
    sword::SWMgr &manager = *loaded->manager;
    // What a reader copies is the verse's words alone.
    for (const char *option : {"Strong's Numbers", "Morphological Tags", "Footnotes", "Cross-references",
                               "Headings", "Words of Christ in Red", "Lemmas", "Morpheme Segmentation",
                               "Textual Variants", "Transliterated Forms", "Glosses"})
        manager.setGlobalOption(option, "Off");
    for (const auto &[name, module] : manager.getModules()) {
        if (std::strcmp(module->getType(), sword::SWMgr::MODTYPE_BIBLES) != 0)
            continue;
        loaded->bibles.append(BibleInfo{text(name.c_str()), text(module->getDescription()),
                                        text(module->getConfigEntry("Abbreviation")),
                                        text(module->getLanguage())});
    }
    return loaded;
}

// The verse's stored text without its headings (a psalm's title among them), each note
// replaced by the mark readerText turns into a word break where one is needed.
QString wordsMarked(const char *raw)
{
    static const QRegularExpression heading(QStringLiteral("<title\\b[^>]*/>|<title\\b.*?</title>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression note(QStringLiteral("<note\\b[^>]*/>|<note\\b.*?</note>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString entry = QString::fromUtf8(raw);
    entry.remove(heading);
    entry.replace(note, QString(QChar(kNoteMark)));
    return entry;
}

} // namespace

SwordLibrary::SwordLibrary(std::optional<QString> modulePath)
    : m_modulePath(std::move(modulePath))
{
}

SwordLibrary::~SwordLibrary() = default;

SwordLibrary::Loaded &SwordLibrary::loaded()
{
    if (!m_loaded)
        m_loaded = load(m_modulePath);
    return *m_loaded;
}

QList<BibleInfo> SwordLibrary::bibles()
{
    return loaded().bibles;
}

std::optional<QString> SwordLibrary::verseText(const QString &bibleName, const QString &book, int chapter,
                                               int verse)
{
    const QString bookName = book.simplified();
    // Without a letter the parser would read the book as a number of the current one.
    if (chapter < 1 || verse < 1 || !bookName.contains(QRegularExpression(QStringLiteral("\\p{L}"))))
        return std::nullopt;
    sword::SWModule *module = loaded().manager->getModule(bibleName.toUtf8().constData());
    if (!module)
        return std::nullopt;
    std::unique_ptr<sword::SWKey> key(module->createKey());
    auto *verseKey = dynamic_cast<sword::VerseKey *>(key.get());
    if (!verseKey)
        return std::nullopt;
    // Unnormalised, a verse past a chapter's end keeps its number rather than becoming a
    // verse of the next chapter, and so is refused below.
    verseKey->setAutoNormalize(false);
    const QString reference = QStringLiteral("%1 %2:%3").arg(bookName).arg(chapter).arg(verse);
    verseKey->setText(reference.toUtf8().constData());
    if (verseKey->popError() || verseKey->getChapter() != chapter || verseKey->getVerse() != verse
        || chapter > verseKey->getChapterMax() || verse > verseKey->getVerseMax())
        return std::nullopt;
    module->setKey(*verseKey);
    if (module->popError())
        return std::nullopt;
    const QByteArray entry = wordsMarked(module->getRawEntry()).toUtf8();
    const sword::SWBuf rendered = module->renderText(entry.constData());
    return readerText(QString::fromUtf8(rendered.c_str()));
}
