// The reading, writing and reporting the two XML document types share.
#include "documents/xmlfields.h"

#include "base/fileops.h"

#include "kestrune/base/messagebox.h"
#include "kestrune/base/trace.h"
#include "kestrune/scene/sceneobject.h"

#include <QtCore/QSaveFile>

namespace kestrune::documents {

QString Attributes::Text(const char* name, bool ansi)
{
    // Only the first missing name is kept, so Fault reports the earliest gap in reading order.
    // Later absent attributes still read as an empty string.
    const char* text = m_e->Attribute(name);
    if (!text) {
        if (m_missing.isEmpty()) m_missing = QString::fromLatin1(name);
        return QString();
    }
    // Strings go through FromAnsi, the 8-bit code page. Numbers are read as Latin-1.
    return ansi ? kestrune::FromAnsi(text) : QString::fromLatin1(text);
}

QString Attributes::Fault() const
{
    // Meant for use after Complete() returns false; with nothing missing, the quoted name is
    // empty.
    return QStringLiteral("line %1: <%2> has no \"%3\" attribute")
        .arg(m_e->GetLineNum())
        .arg(QString::fromUtf8(m_e->Name()), m_missing);
}

void Attributes::FontInto(tagCxTextInfo& t)
{
    // The reads run in this order, which decides the missing attribute Fault names. Text and face
    // name are cut to their fixed maximum lengths.
    t.text = String("TextString").left(tagCxTextInfo::kTextMax);
    t.font.lfFaceName = String("lfFaceName").left(KLogFont::kFaceNameMax);
    t.font.lfCharSet = Byte("lfCharSet");
    t.font.lfWeight = Int("lfWeight");
    t.font.lfItalic = Byte("lfItalic");
    t.font.lfUnderline = Byte("lfUnderline");
    t.fcolor = ColourRef("fcolor");
    t.bcolor = ColourRef("bcolor");
}

void Writer::Font(const tagCxTextInfo& t)
{
    // Uses the same attribute names FontInto reads, so a written font reads back. Colours are
    // written whole as integers.
    String("TextString", t.text);
    String("lfFaceName", t.font.lfFaceName);
    Int("lfCharSet", t.font.lfCharSet);
    Int("lfWeight", t.font.lfWeight);
    Int("lfItalic", t.font.lfItalic);
    Int("lfUnderline", t.font.lfUnderline);
    Int("fcolor", t.fcolor);
    Int("bcolor", t.bcolor);
}

void Writer::Shadow(const SSceneObject* o)
{
    Bool("EnableShadow", o->IsShadowEnabled());
    Int("ShadowPrecise", o->GetShadowPrecision());
    // The shadow colour is split into three attributes, the form the three-name Attributes::Colour
    // reads.
    Int("ShadowColorR", kestrune::ColorRefRed(o->GetShadowColor()));
    Int("ShadowColorG", kestrune::ColorRefGreen(o->GetShadowColor()));
    Int("ShadowColorB", kestrune::ColorRefBlue(o->GetShadowColor()));
    Int("ShadowAlpha", o->GetShadowAlpha());
    Int("ShadowSmooth", o->GetShadowSmooth());
    Int("ShadowOffsetX", o->GetShadowOffsetX());
    Int("ShadowOffsetY", o->GetShadowOffsetY());
}

void StartDocument(tinyxml2::XMLDocument& doc)
{
    doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" standalone=\"yes\""));
}

// Returns the printed text without the terminating zero that CStrSize counts. An empty printer
// yields an empty array rather than a negative length.
QByteArray PrintDocument(const tinyxml2::XMLDocument& doc)
{
    tinyxml2::XMLPrinter printer;
    doc.Print(&printer);
    // CStrSize counts the terminating zero.
    return QByteArray(printer.CStr(), printer.CStrSize() > 0 ? printer.CStrSize() - 1 : 0);
}

bool ReadDocument(const QString& path, qint64 maxBytes, tinyxml2::XMLDocument& doc, QString& why)
{
    QByteArray data;
    kestrune::platform::SystemError readError;
    const auto outcome = kestrune::platform::ReadWholeFile(path, maxBytes, data, readError);
    // A missing file gets its own short reason. Any other failed outcome passes on the platform's
    // error text.
    if (outcome == kestrune::platform::ReadOutcome::Missing) {
        why = QStringLiteral("no such file");
        return false;
    }
    if (outcome != kestrune::platform::ReadOutcome::Read) {
        why = readError.text;
        return false;
    }
    // Parsing is given the explicit length, so the data need not be zero-terminated. The reason
    // carries tinyxml2's error line and error name.
    if (doc.Parse(data.constData(), size_t(data.size())) != tinyxml2::XML_SUCCESS) {
        why = QStringLiteral("not well-formed XML (line %1: %2)")
                  .arg(doc.ErrorLineNum())
                  .arg(QString::fromUtf8(doc.ErrorName()));
        return false;
    }
    return true;
}

bool WriteAtomically(const QString& path, const QByteArray& bytes, QString& why)
{
    QSaveFile file(path);
    // The bytes wait in the device's buffer, and commit() does not look at how writing
    // them out went: a flush that failed half-way would still replace the old file with
    // the part that was written. So the flush is asked first.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        why = file.errorString();
        return false;
    }
    return true;
}

QString LoadFailure(const QString& path)
{
    return QStringLiteral("Load XML file %1 failed").arg(path);
}

QString SaveFailure(const QString& path)
{
    return QStringLiteral("Save XML file %1 failed").arg(path);
}

bool ShownToUser(bool done, const QString& why, const QString& message)
{
    // A failure with an empty reason shows and logs nothing. done comes back unchanged, so callers
    // can return this call's result directly.
    if (!done && !why.isEmpty()) {
        KTRACE() << "==> XML file: " << why;
        kestrune::ShowMessageBox(message);
    }
    return done;
}

} // namespace kestrune::documents
