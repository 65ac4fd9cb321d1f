// Integer fields of dialogs: read from their edit controls on OK and in the
// handlers that read the controls. A refused text shows the system's message
// and leaves the focus, with the text selected, in the field; no validator
// stands in for the message.
#pragma once

class QLineEdit;

// Only digits can be typed (a digits-only edit control).
void MakeDigitsOnly(QLineEdit* edit);
// False after the message (61712 not an integer, 61714 out of range) when
// the text is refused; the value is then unchanged.
bool ReadIntField(QLineEdit* edit, int& value);
bool ReadIntField(QLineEdit* edit, int& value, int minimum, int maximum);
void ShowIntField(QLineEdit* edit, int value);
