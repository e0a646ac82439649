/*
 * Holds the usage text as separate pieces and joins them into one string. helpPieces gives the
 * pieces in reading order, and helpText puts the breaks between them, choosing a break by the
 * position of the piece that follows it. The order of the list and kArtworkCreditPiece therefore
 * have to agree.
 */
#include "help_text.h"

#include <QStringList>

QStringList helpPieces()
{
    // kArtworkCreditPiece is a position in this list, counted from 0: the artwork credit is tenth,
    // so at 9. A piece added or removed ahead of it shifts that position, and the constant has to
    // change along with it. Neighbouring literals inside a piece are joined with nothing between
    // them, so the space at the end of a line is the one between two words.
    return {
        QStringLiteral("Morningquill 1.1, a Bible verse of the day from your own list of favorites."),
        QStringLiteral("This program is provided as it is, without warranty of any kind.  Keep a copy "
                       "of your list in a safe place: the file Pellan.Dat beside the program, or in "
                       "~/.local/share/morningquill when the program came in a package, or the list you "
                       "named with --list."),
        QStringLiteral("The program automatically displays a random bible verse based on your list of "
                       "favorites.  By putting a shortcut of this program into your startup group you "
                       "can get a new bible verse each time you start your computer."),
        QStringLiteral("Sound is available for your verse at startup.  Just select your favorite wav file "
                       "and rename it 'Pellan.wav' so it will play.  If you do not have sound capability, "
                       "simply remove the 'Pellan.wav' file supplied.  The program works fine without "
                       "sound."),
        QStringLiteral("To edit the verses, simply click on the edit button and the list of current stored "
                       "verses is displayed.  Using the scroll bar and clicking the grid on the selected "
                       "verse automatically moves that verse to the edit area.  Edit the information as "
                       "you wish and then click the Sort Topic or the Sort Book button to redisplay the "
                       "screen and save the entry."),
        QStringLiteral("To add verses, type in your verse, completing all fields.  Use tab to move to "
                       "different fields. The 'Topic' column is for your own notes about the verse if you "
                       "want.  (Note: for proper sorting, capitalize the first letter of the 'Topic'.  At "
                       "the end of each new entry, simply click on the Add button to store your reminder.  "
                       "Click on the Return button when finished editing to return to the Main screen."),
        QStringLiteral("To delete a verse, click on top grid to move the verse into the edit area.  Then "
                       "click on Delete to remove that verse.  The next and previous button can be used to "
                       "'fine tune' your selection."),
        QStringLiteral("The complete database can be printed by clicking on the Print button in the Verse "
                       "Change Form pane."),
        QStringLiteral("Written by the Morningquill authors."),
        QStringLiteral("Artwork drawn for Morningquill by the Morningquill authors."),
        QStringLiteral("Updates are published with the Morningquill sources, wherever you got this "
                       "program."),
        QStringLiteral("Comments and suggestions are welcome through the Morningquill project's issue "
                       "tracker."),
    };
}

QString helpText()
{
    // About::load turns exactly this pair into a single line feed for the text box; another kind
    // of break would not be converted there.
    const QString crlf = QStringLiteral("\r\n");
    const QStringList pieces = helpPieces();
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The break goes ahead of a piece, so the first gets none and nothing trails the last.
        // Twelve pieces have eleven gaps: ten of two breaks and one, at i = 9, of a single break,
        // 21 in all.
        if (i > 0)
            text += i == kArtworkCreditPiece ? crlf : crlf + crlf;
        text += pieces.at(i);
    }
    return text;
}
