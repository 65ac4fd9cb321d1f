// The program's texts by string id: one plain C++ table in apptexts.cpp
// (ids 10000-10148 for the application, 15000-15046 for images, connection
// and transfer errors, 61712 and 61714 for dialog fields). Code that shows
// a text adds its row when it is built. `ShowAppMessageId` reads it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The text of `id`, or null when the table has no row for it.
const char* FindAppString(int id);
// The text of `id`, or empty when the table has no row for it.
std::string LoadAppString(int id);

// The framework's placeholder replacement: every "%1" .. "%9" of `text`
// becomes the matching word (the first, second, ... of `words`); a
// placeholder without a word and every other "%" stay as they are. The
// words themselves are not searched again.
std::string FormatAppText(std::string_view text, std::initializer_list<std::string_view> words);
// The same on the text of `id` (empty when there is none).
std::string FormatAppString(int id, std::initializer_list<std::string_view> words);

// For tests of the table: the number of rows and the row at `index`.
int AppStringCount();
int AppStringIdAt(int index);
