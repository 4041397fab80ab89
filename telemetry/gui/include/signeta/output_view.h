#pragma once

#include <QString>

class QTextEdit;

namespace Signeta {

// Appends text as a new paragraph, always as plain text: collector output
// such as "<nil>" must not be taken for markup. One trailing line break is
// dropped, since the paragraph itself ends the line.
void appendPlainParagraph(QTextEdit& view, QString text);

}  // namespace Signeta
