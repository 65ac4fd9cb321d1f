// Wire text is bytes of the 8-bit code page (Windows-1252); the user
// interface holds QString. Decoding is the drawing library's DecodeText;
// the way back is here, and the user interface converts only through these.
#pragma once

#include <string>

#include <QString>

QString FromWire(const std::string& bytes);
// Characters the code page lacks become '?'.
std::string ToWire(const QString& text);
// What the others receive of `text`: a sender's own echo shows this, not
// what was typed.
QString AsSent(const QString& text);
// One character as its byte; -1 when the code page lacks it.
int ToWireChar(QChar c);
// File names: the wire's are of the code page, this system's are its own
// bytes. A character the code page lacks goes out as '_', which every
// system takes in a file name.
std::string ToWireFileName(const QString& name);
std::string FromWireFileName(const std::string& bytes);
// This system's bytes, a path say, as text of the code page, for a message
// that quotes them.
std::string LocalToWire(const std::string& bytes);
