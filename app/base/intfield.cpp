/*
 * Moves integers between line edits and variables, refusing bad text with a message. Both readers
 * parse into a wider integer first and assign the caller's value only after the checks have
 * passed.
 */
#include "app/base/intfield.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "foundation/apptexts.h"
#include "foundation/sysutil.h"

namespace {

// Returns false so that a reader can show the message and fail in one statement.
bool Refuse(QLineEdit* edit, const std::string& text) {
    ShowAppMessage(text, MB_OK | MB_ICONEXCLAMATION);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// A decimal integer with optional surrounding blanks and sign, as the
// framework's exchange reads it.
bool ParseInt(const QString& text, long long& value) {
    const std::string bytes = text.trimmed().toStdString();
    if (bytes.empty()) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(bytes.c_str(), &end, 10);
    // The end check refuses trailing text such as "12a". The 32-bit limits are tested on the long
    // long, so 3000000000 is refused and not wrapped by the later cast.
    return errno == 0 && end && *end == '\0' && value >= -2147483648LL && value <= 2147483647LL;
}

}  // namespace

void MakeDigitsOnly(QLineEdit* edit) {
    // The pattern also matches empty text, so a field can be cleared; ReadIntField then refuses
    // it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

bool ReadIntField(QLineEdit* edit, int& value) {
    long long v = 0;
    if (!ParseInt(edit->text(), v)) return Refuse(edit, LoadAppString(61712));
    value = static_cast<int>(v);
    return true;
}

bool ReadIntField(QLineEdit* edit, int& value, int minimum, int maximum) {
    long long v = 0;
    if (!ParseInt(edit->text(), v)) return Refuse(edit, LoadAppString(61712));
    // Both limits are themselves accepted.
    if (v < minimum || v > maximum)
        return Refuse(edit, FormatAppString(61714, {std::to_string(minimum), std::to_string(maximum)}));
    value = static_cast<int>(v);
    return true;
}

void ShowIntField(QLineEdit* edit, int value) { edit->setText(QString::number(value)); }
