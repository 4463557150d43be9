#pragma once

#include <QString>

class QPlainTextEdit;

// Keeps what is typed or pasted into a multi-line box within `limit` characters.
// `before` is the text the box held before this change (a stored or picked text may
// be longer: it is left whole, and typing never makes it longer than it was). The
// characters just typed past the limit go, at the cursor, or the end of the text
// when the cursor is too near its start.
void trimTypedExcess(QPlainTextEdit &box, const QString &before, int limit);
