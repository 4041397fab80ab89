/*
 * Appends collector text to a QTextEdit as plain paragraphs, keeping the view scrolled to the end
 * only if it was already there.
 */
#include "signeta/output_view.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace Signeta {

void appendPlainParagraph(QTextEdit& view, QString text) {
    if (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    QScrollBar* bar = view.verticalScrollBar();
    // Read before inserting, since the insertion raises the maximum.
    const bool followEnd = bar->value() >= bar->maximum();

    QTextCursor cursor(view.document());
    cursor.movePosition(QTextCursor::End);
    if (!view.document()->isEmpty()) {
        cursor.insertBlock();
    }
    cursor.insertText(text);

    if (followEnd) {
        bar->setValue(bar->maximum());
    }
}

}  // namespace Signeta
