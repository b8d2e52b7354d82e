// What the scene file and the template file share: reading a file whole and parsing it,
// reading and writing attributes in the files' encodings (C-locale numbers, strings in
// the 8-bit code page), the failure messages, and the atomic write.
#pragma once

#include "kestrune/base/numeric.h"
#include "kestrune/base/rect.h"
#include "kestrune/base/stringconversion.h"
#include "kestrune/imagekit/kimage.h"
#include "kestrune/scene/textinfo.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <tinyxml2.h>

#include <cmath>
#include <limits>

class SSceneObject;

namespace kestrune::documents {

// Reads the attributes of one element; the first missing required one is kept for the
// error, and reading goes on with zeros so the caller checks once at the end.
class Attributes {
public:
    explicit Attributes(const tinyxml2::XMLElement* element) : m_e(element) {}

    bool Has(const char* name) const { return m_e->Attribute(name) != nullptr; }
    int Int(const char* name) { return kestrune::ParseInt(Raw(name)); }
    // Byte fields and colour components keep their low 8 bits.
    quint8 Byte(const char* name) { return quint8(Int(name) & 0xFF); }
    bool Bool(const char* name) { return Int(name) != 0; }
    float Real(const char* name)
    {
        // Beyond a 32-bit real's range is its infinity, never an undefined conversion.
        const double v = kestrune::ParseDouble(Raw(name));
        if (std::isfinite(v) && std::abs(v) > double(std::numeric_limits<float>::max()))
            return std::copysign(std::numeric_limits<float>::infinity(), float(v > 0 ? 1 : -1));
        return float(v);
    }
    ColorRef Colour(const char* red, const char* green, const char* blue)
    {
        const quint8 r = Byte(red);
        const quint8 g = Byte(green);
        return kestrune::MakeColorRef(r, g, Byte(blue));
    }
    // A whole colour reference: the top byte is always zero.
    ColorRef ColourRef(const char* name) { return ColorRef(quint32(Int(name)) & 0x00FFFFFFu); }
    QString String(const char* name) { return Text(name, true); }
    // Absent optional strings read as empty.
    QString OptionalString(const char* name) const
    {
        const char* text = m_e->Attribute(name);
        return text ? kestrune::FromAnsi(text) : QString();
    }
    SRect Box() { return Rect("BoundingBoxLeft", "BoundingBoxTop", "BoundingBoxRight", "BoundingBoxBottom"); }
    SRect Rect(const char* leftName, const char* topName, const char* rightName, const char* bottomName)
    {
        // One after another (arguments of one call are read in no set order), so the
        // first missing attribute is the one named.
        const int left = Int(leftName);
        const int top = Int(topName);
        const int right = Int(rightName);
        return SRect(left, top, right, Int(bottomName));
    }
    // The face and the flags both files hold, over a copy of the default text format.
    void FontInto(tagCxTextInfo& t);

    bool Complete() const { return m_missing.isEmpty(); }
    QString Fault() const;

private:
    QString Raw(const char* name) { return Text(name, false); }
    QString Text(const char* name, bool ansi);

    const tinyxml2::XMLElement* m_e;
    QString m_missing;
};

class Writer {
public:
    explicit Writer(tinyxml2::XMLElement* element) : m_e(element) {}
    void Int(const char* name, qint64 value) { m_e->SetAttribute(name, QByteArray::number(value).constData()); }
    void Bool(const char* name, bool value) { Int(name, value ? 1 : 0); }
    void Real(const char* name, double value) { m_e->SetAttribute(name, kestrune::FormatFixed(value).toLatin1().constData()); }
    void String(const char* name, const QString& value) { m_e->SetAttribute(name, kestrune::ToAnsi(value).constData()); }
    void Box(const SRect& box)
    {
        Int("BoundingBoxLeft", box.left);
        Int("BoundingBoxTop", box.top);
        Int("BoundingBoxRight", box.right);
        Int("BoundingBoxBottom", box.bottom);
    }
    // Text, face, flags and the two colours, in the order both files write them.
    void Font(const tagCxTextInfo& t);
    void Shadow(const SSceneObject* o);

private:
    tinyxml2::XMLElement* m_e;
};

// A new document with the declaration both files open with.
void StartDocument(tinyxml2::XMLDocument& doc);
// The document as the bytes written to the file.
QByteArray PrintDocument(const tinyxml2::XMLDocument& doc);

// The file, read whole (a regular file of at most maxBytes), parsed into doc; false with
// the reason when it can't be read or is not well-formed.
bool ReadDocument(const QString& path, qint64 maxBytes, tinyxml2::XMLDocument& doc, QString& why);
// Replaces the file atomically; false with the reason, the old file untouched.
bool WriteAtomically(const QString& path, const QByteArray& bytes, QString& why);

// The messages the user sees; the path is an argument of the message, never its format.
QString LoadFailure(const QString& path);
QString SaveFailure(const QString& path);
// Shows message when the operation failed for a reason (a failure without one, a
// missing scene or path, shows nothing); the reason goes to the trace. Returns done.
bool ShownToUser(bool done, const QString& why, const QString& message);

} // namespace kestrune::documents
