// The listing of the codecs that live in modules, their sniffers, and the loader that
// opens a module the first time a file of its type is read or written. A module that
// is missing, or fails to load, makes that type answer "support for this type is not
// installed"; nothing else changes.
#include "imagekit/modulecodecs.h"

#include "kestrune/base/trace.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <dlfcn.h>
#endif

namespace kestrune::imagekit {
namespace {

// ---- sniffers: the first bytes of a file, no decoding ----

const char* const kHevcBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"};
// The AV1 brands; Flavour lets an avif or avis major brand win over any HEVC brand listed among
// the compatible ones.
const char* const kAvifBrands[] = {"avif", "avis"};
// General image brands: on their own they make a file Generic, so it still sniffs as HEIF when
// neither codec is named.
const char* const kImageBrands[] = {"mif1", "msf1", "mif2"};

// Reads the ftyp box at the head: a 4-byte big-endian size, the type, the major brand at offset 8,
// a minor version at 12, then compatible brands from 16 in steps of 4. Example: a size of 24 with
// major heic and one compatible mif1 scans heic at 8 and mif1 at 16, sets hevc and image, and
// returns Hevc.
HeifFlavour Flavour(QByteArrayView head)
{
    ByteReader r(head);
    const qint64 size = r.u32be();
    // Sizes below 16 cannot hold the major brand and minor version; the upper bound of 4096 limits
    // how far the brand scan can run.
    if (r.failed() || r.take(4) != QByteArrayView("ftyp") || size < 16 || size > 4096) return HeifFlavour::None;
    // A head shorter than the declared box is scanned only as far as it goes, so a cut box still
    // sniffs from the brands it holds.
    const QByteArrayView box = head.first(std::min<qsizetype>(head.size(), qsizetype(size)));
    if (box.size() < 12) return HeifFlavour::None;  // no room for the major brand
    bool hevc = false, avif = false, image = false;
    const auto scan = [&](QByteArrayView brand) {
        for (const char* b : kHevcBrands) hevc |= brand == QByteArrayView(b);
        for (const char* b : kAvifBrands) avif |= brand == QByteArrayView(b);
        for (const char* b : kImageBrands) image |= brand == QByteArrayView(b);
    };
    // The major brand is scanned as well, so a file whose only brand is its major one is still
    // recognised.
    scan(box.sliced(8, 4));
    // Compatible brands follow the 4-byte minor version at 12; a trailing partial brand of fewer
    // than 4 bytes is not scanned.
    for (qsizetype at = 16; at + 4 <= box.size(); at += 4) scan(box.sliced(at, 4));
    // A major brand decides when both codecs are listed.
    const QByteArrayView major = box.sliced(8, 4);
    // An AV1 major brand wins even with HEVC compatibles, e.g. major avif with compatible heic
    // gives Avif; otherwise any HEVC brand beats any AV1 brand.
    if (major == QByteArrayView("avif") || major == QByteArrayView("avis")) return HeifFlavour::Avif;
    if (hevc) return HeifFlavour::Hevc;
    if (avif) return HeifFlavour::Avif;
    return image ? HeifFlavour::Generic : HeifFlavour::None;
}

// The four whitespace characters XML allows between markup.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// True when the first element of the text is <svg>, after an optional byte order
// mark, XML declaration, processing instructions, comments and document type.
bool StartsWithSvgElement(QByteArrayView text)
{
    // The UTF-8 byte order mark is dropped once, before any whitespace is skipped.
    if (text.startsWith("\xEF\xBB\xBF")) text = text.sliced(3);
    // Each pass skips one prolog item; after 64 items with no element the answer is false.
    for (int guard = 0; guard < 64; ++guard) {
        while (!text.isEmpty() && IsSpace(text.front())) text = text.sliced(1);
        // Any text that is not markup before the first element means the file is not SVG.
        if (!text.startsWith('<')) return false;
        qsizetype end = -1;
        if (text.startsWith("<?")) {
            // Processing instructions, the XML declaration among them, end at the first ?>.
            end = text.indexOf("?>");
            if (end >= 0) end += 2;
        } else if (text.startsWith("<!--")) {
            // The search starts after the opener, so the text <!--> is not taken as already
            // closed.
            end = text.indexOf("-->", 4);
            if (end >= 0) end += 3;
        } else if (text.startsWith("<!")) {
            // A document type may carry an internal subset in brackets.
            const qsizetype bracket = text.indexOf('[');
            const qsizetype close = text.indexOf('>');
            // A bracket counts only when it comes before the first >, so a [ that appears after a
            // simple <!DOCTYPE svg> is not read as a subset.
            if (bracket >= 0 && (close < 0 || bracket < close)) {
                end = text.indexOf("]", bracket);
                // The closing > is looked for only after the ], since the internal subset may
                // itself contain > characters.
                if (end >= 0) end = text.indexOf('>', end);
            } else {
                end = close;
            }
            if (end >= 0) end += 1;
        } else {
            // The first real element decides: <svg must be followed by whitespace, > or /, so
            // <svgfoo is refused; size above 4 makes text[4] readable.
            return text.size() > 4 && text.startsWith("<svg") && (IsSpace(text[4]) || text[4] == '>' || text[4] == '/');
        }
        // An item that is not closed within the head cannot be skipped, so the sniff fails.
        if (end < 0) return false;
        text = text.sliced(end);
    }
    return false;
}

// The extension hint is ignored; only the first four bytes decide.
bool SniffTiff(QByteArrayView head, const QString&)
{
    // Classic and BigTIFF, both byte orders.
    return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4)) ||
           head.startsWith(QByteArrayView("II+\0", 4)) || head.startsWith(QByteArrayView("MM\0+", 4));
}

// Matches one fixed 12-byte start; the hint is ignored.
bool SniffJp2(QByteArrayView head, const QString&)
{
    return head.startsWith(QByteArrayView("\x00\x00\x00\x0C\x6A\x50\x20\x20\x0D\x0A\x87\x0A", 12));
}

bool SniffJpc(QByteArrayView head, const QString&)
{
    // The same two markers that ParseSiz in the JPEG 2000 module requires first, so a stream
    // sniffed here passes that opening check.
    return head.startsWith(QByteArrayView("\xFF\x4F\xFF\x51", 4));
}

bool SniffWebP(QByteArrayView head, const QString&)
{
    // The size check keeps the slice of bytes 8 to 11 in range; bytes 4 to 7 are not examined.
    return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == QByteArrayView("WEBP");
}

bool SniffHeif(QByteArrayView head, const QString&)
{
    // Any flavour but None claims the file, Generic included.
    return Flavour(head) != HeifFlavour::None;
}

bool SniffJxl(QByteArrayView head, const QString&)
{
    // Either of two fixed starts, one of 12 bytes and one of 2.
    return head.startsWith(QByteArrayView("\x00\x00\x00\x0C\x4A\x58\x4C\x20\x0D\x0A\x87\x0A", 12)) ||
           head.startsWith(QByteArrayView("\xFF\x0A", 2));
}

bool SniffSvg(QByteArrayView head, const QString& extensionHint)
{
    // A head starting with these two bytes cannot be read as text here, so the svgz extension
    // alone decides; without that hint such a file is not sniffed as SVG.
    if (head.startsWith("\x1F\x8B")) return extensionHint == QLatin1String("svgz");
    return StartsWithSvgElement(head);
}

// ---- the loader ----

struct ModuleState {
    // Set on the first lookup whatever its outcome, so a module that is absent or fails is looked
    // for only once per process.
    bool tried = false;
    // Null until the entry point resolves; LinkCodecModule sets it without any library.
    CodecModuleEntry entry = nullptr;
    std::unique_ptr<QLibrary> library;  // never unloaded: the codecs it returns stay valid
};

// A function-local static is built on first use, whatever the order in which files' statics are
// initialised.
std::mutex& ModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Keyed by stem, so types that share a module (JP2 and JPC both use jpeg2000) share one state and
// one load.
std::map<std::string, ModuleState>& ModuleStates()
{
    static std::map<std::string, ModuleState> states;
    return states;
}

// The folder of the file that holds this code (the engine library, or a program that
// links the engine in), whatever the working folder or the program that loaded it.
QString CodeFolder()
{
#ifdef Q_OS_WIN
    HMODULE module = nullptr;
    // A result that fills the whole buffer may be cut short, so it is refused below.
    wchar_t path[32768];
    // Finds the module that contains this function's own address; the unchanged-refcount flag
    // means there is no reference to release afterwards.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&CodeFolder), &module)) {
        return {};
    }
    const DWORD n = GetModuleFileNameW(module, path, DWORD(std::size(path)));
    // Zero means failure and a full buffer means possible truncation; both give an empty folder.
    if (n == 0 || n >= std::size(path)) return {};
    return QFileInfo(QString::fromWCharArray(path, int(n))).absolutePath();
#else
    Dl_info info{};
    // dladdr maps this function's address to the file it was loaded from; on failure or with no
    // file name the folder is empty and ModuleFile gives up.
    if (dladdr(reinterpret_cast<const void*>(&CodeFolder), &info) == 0 || !info.dli_fname) return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
#endif
}

// Builds the full path under imageformats/ beside the code's file, e.g. stem tiff on Linux gives
// <folder>/imageformats/libkestrune_tiff.so; an empty folder gives an empty path.
QString ModuleFile(const char* stem)
{
    const QString folder = CodeFolder();
    if (folder.isEmpty()) return {};
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("kestrune_%1.dll").arg(QLatin1String(stem));
#else
    const QString name = QStringLiteral("libkestrune_%1.so").arg(QLatin1String(stem));
#endif
    return QDir(folder).filePath(QStringLiteral("imageformats/") + name);
}

// Opens the module once (by its full path: never a search path) and keeps it for the
// life of the process; codecs it returns must stay valid.
CodecModuleEntry EntryFor(const char* stem)
{
    // The lock spans the whole load, so two threads that read the first file of a type load the
    // module once, and the second sees the first one's result.
    std::lock_guard<std::mutex> lock(ModuleMutex());
    // operator[] inserts a fresh, untried state for a stem seen for the first time.
    ModuleState& state = ModuleStates()[stem];
    if (state.tried) return state.entry;
    // Marked before any attempt, so every failure below is final for the rest of the process.
    state.tried = true;
    const QString file = ModuleFile(stem);
    // A missing file is reported here, so QLibrary is given only a path that exists.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        KTRACE() << "==>Picture module " << stem << " not found" << (file.isEmpty() ? QString() : QStringLiteral(" at ") + file);
        return nullptr;
    }
    // The library object is kept in the state even when load or resolve fails, and states are
    // never removed from the map.
    state.library = std::make_unique<QLibrary>(file);
    if (!state.library->load()) {
        KTRACE() << "==>Picture module " << file << " failed to load: " << state.library->errorString();
        return nullptr;
    }
    // The name the KESTRUNE_CODEC_MODULE macro exports, e.g. kestrune_codec_module_jpeg2000 for
    // stem jpeg2000.
    const QByteArray symbol = QByteArrayLiteral("kestrune_codec_module_") + stem;
    state.entry = reinterpret_cast<CodecModuleEntry>(state.library->resolve(symbol.constData()));
    if (!state.entry) KTRACE() << "==>Picture module " << file << " has no entry point " << symbol;
    return state.entry;
}

// The only error text callers see for a module that is absent, fails to load, lacks its entry
// point or refuses the type.
const QString kNotInstalled = QStringLiteral("support for this type is not installed");

// A type whose decoding and encoding live in a module.
class ModuleCodec final : public ImageCodec {
public:
    using Sniffer = bool (*)(QByteArrayView, const QString&);
    // Only the stem pointer is kept, so it must outlive the codec, as the string literals in the
    // registrars below do; order is what sniffOrder reports, and SVG's 150 against the default 100
    // makes it sniff last.
    ModuleCodec(const char* stem, ImageType type, QString name, QStringList extensions, Sniffer sniffer,
                bool canEncode, int order = 100)
        : m_stem(stem), m_type(type), m_name(std::move(name)), m_extensions(std::move(extensions)),
          m_sniffer(sniffer), m_canEncode(canEncode), m_order(order)
    {
    }

    ImageType type() const override { return m_type; }
    QString name() const override { return m_name; }
    QStringList extensions() const override { return m_extensions; }
    int sniffOrder() const override { return m_order; }
    // Sniffing runs in the core and never loads the module, so recognising a type costs nothing
    // until it is read or written.
    bool sniff(QByteArrayView head, const QString& extensionHint) const override
    {
        return m_sniffer(head, extensionHint);
    }
    bool canEncode() const override { return m_canEncode; }

    bool readInfo(QByteArrayView data, ImageInfo& info, QString& error) const override
    {
        // Each call resolves the codec afresh; after the first load, EntryFor returns the cached
        // entry under the lock.
        const ImageCodec* codec = Implementation(error);
        return codec && codec->readInfo(data, info, error);
    }
    bool decode(QByteArrayView data, const CodecRequest& request, CodecResult& out, QString& error) const override
    {
        const ImageCodec* codec = Implementation(error);
        return codec && codec->decode(data, request, out, error);
    }
    bool encode(const QImage& image, const EncodeOptions& options, QByteArray& out, QString& error) const override
    {
        const ImageCodec* codec = Implementation(error);
        return codec && codec->encode(image, options, out, error);
    }

private:
    // Asks the module's entry for the codec of this type at this ABI; a null entry or a null
    // answer sets kNotInstalled and returns null, and each caller then returns false with that
    // error.
    const ImageCodec* Implementation(QString& error) const
    {
        const CodecModuleEntry entry = EntryFor(m_stem);
        // The entry itself checks the ABI and the type, e.g. the jpeg2000 entry answers Jp2 and
        // Jpc and returns null for anything else.
        const ImageCodec* codec = entry ? entry(kCodecModuleAbi, m_type) : nullptr;
        if (!codec) {
            // Only an entry that loaded and then refused is traced here; EntryFor has already
            // traced the other failures.
            if (entry) KTRACE() << "==>Picture module " << m_stem << " refused type " << int(m_type);
            error = kNotInstalled;
        }
        return codec;
    }

    const char* m_stem;
    ImageType m_type;
    QString m_name;
    QStringList m_extensions;
    Sniffer m_sniffer;
    bool m_canEncode;
    int m_order;
};

// Builds extension lists from literals for the registrars below.
QStringList List(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* n : names) list << QLatin1String(n);
    return list;
}

// Each registrar hands a ModuleCodec to the kit during static initialisation; only TIFF, JP2 and
// JPC are registered as able to encode.
const CodecRegistrar s_tiff(std::make_unique<ModuleCodec>("tiff", ImageType::Tif, QStringLiteral("TIFF"),
                                                           List({"tif", "tiff"}), SniffTiff, true));
const CodecRegistrar s_jp2(std::make_unique<ModuleCodec>("jpeg2000", ImageType::Jp2, QStringLiteral("JP2"),
                                                          List({"jp2"}), SniffJp2, true));
// Shares the jpeg2000 stem with JP2, so one module load serves both types.
const CodecRegistrar s_jpc(std::make_unique<ModuleCodec>("jpeg2000", ImageType::Jpc, QStringLiteral("JPC"),
                                                          List({"j2k", "j2c", "jpc"}), SniffJpc, true));
// WebP, HEIF, JPEG XL and SVG are registered read only, with canEncode false.
const CodecRegistrar s_webp(std::make_unique<ModuleCodec>("webp", ImageType::WebP, QStringLiteral("WebP"),
                                                           List({"webp"}), SniffWebP, false));
// One HEIF type also covers the avif extension, since SniffHeif accepts any flavour.
const CodecRegistrar s_heif(std::make_unique<ModuleCodec>("heif", ImageType::Heif, QStringLiteral("HEIF"),
                                                           List({"heic", "heif", "avif", "hif"}), SniffHeif, false));
const CodecRegistrar s_jxl(std::make_unique<ModuleCodec>("jxl", ImageType::Jxl, QStringLiteral("JPEG XL"),
                                                          List({"jxl"}), SniffJxl, false));
// Text formats have only a weak signature: they sniff last.
const CodecRegistrar s_svg(std::make_unique<ModuleCodec>("svg", ImageType::Svg, QStringLiteral("SVG"),
                                                          List({"svg", "svgz"}), SniffSvg, false, 150));

} // namespace

// Exported so the HEIF module can learn which flavour a file announces without its own copy of the
// box parser.
HeifFlavour SniffHeifFlavour(QByteArrayView head)
{
    return Flavour(head);
}

// Sets the entry as if it were already loaded, so EntryFor never opens a file for this stem; a
// later call replaces whatever entry was cached, a null one included.
void LinkCodecModule(const char* stem, CodecModuleEntry entry)
{
    std::lock_guard<std::mutex> lock(ModuleMutex());
    ModuleState& state = ModuleStates()[stem];
    state.tried = true;
    state.entry = entry;
}

} // namespace kestrune::imagekit
