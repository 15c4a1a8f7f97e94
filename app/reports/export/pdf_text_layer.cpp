/*
 * Works on a finished PDF as plain bytes: it finds composite font objects by text search, compares
 * the glyphs that have widths with those that have text, and appends corrected maps behind the
 * original bytes. The comparison rests on sets of CIDs, so both sides come out in ascending order
 * and can be paired by position. Callers key the drawn characters by the font name that stands in
 * the file, which postScriptNameOf reads from the font itself. The family lookup is separate from
 * this and keeps the only shared state, a cache behind a mutex.
 */
#include "reports/export/pdf_text_layer.h"

#include <QFont>
#include <QFontDatabase>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <set>
#include <string_view>

namespace nurv {

namespace {

// A read outside the table gives 0 instead of failing, so an absent or cut off name table looks
// like one with no records. The casts to unsigned char stop bytes from 0x80 up from being
// sign-extended: 01 F4 reads as 500.
std::uint16_t bigEndian16(const QByteArray& bytes, qsizetype at) {
    if (at < 0 || at + 2 > bytes.size()) return 0;
    return static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                      static_cast<unsigned char>(bytes[at + 1]));
}

// The object `number`'s text, from "N 0 obj" to its "endobj"; empty when
// the file has no such object.
std::string_view objectText(std::string_view pdf, int number) {
    // The leading line break keeps object 7 from matching inside "17 0 obj". The search runs from
    // the end, so the latest version wins when an object occurs more than once.
    const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
    const std::size_t start = pdf.rfind(head);
    if (start == std::string_view::npos) return {};
    const std::size_t end = pdf.find("endobj", start);
    if (end == std::string_view::npos) return {};
    // Drops the line break that was only there for the search; the result stops just before
    // "endobj".
    return pdf.substr(start + 1, end - start - 1);
}

// The number after `key` inside `text` ("/ToUnicode 17 0 R" → 17); -1.
long long numberAfter(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return -1;
    std::size_t i = at + key.size();
    while (i < text.size() && text[i] == ' ') ++i;
    long long value = 0;
    bool digits = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        digits = true;
        // Keeps the sum from overflowing and lets callers cast object numbers to int. A larger
        // number counts as unreadable, the same as no digits at all.
        if (value > 1'000'000'000) return -1;
    }
    return digits ? value : -1;
}

// The CIDs that a descendant font's /W array gives widths to: "start [w …]"
// and "first last w" entries.
std::set<int> widthCids(std::string_view font) {
    // For "/W [3 [600 500] 10 12 400]" the result is 3, 4, 10, 11 and 12. An array that breaks the
    // pattern gives an empty set, which makes withNonBmpTextEntries skip the font, since its count
    // can then match no drawn characters.
    std::set<int> cids;
    const std::size_t at = font.find("/W [");
    if (at == std::string_view::npos) return cids;
    std::size_t i = at + 4;
    const auto skipBlanks = [&] {
        while (i < font.size() && std::isspace(static_cast<unsigned char>(font[i]))) ++i;
    };
    // Reads whole numbers only. A width with a fraction leaves the point unread, so the check for
    // the closing bracket fails and the whole array is given up.
    const auto readInt = [&]() -> std::optional<int> {
        skipBlanks();
        int value = 0;
        bool digits = false;
        while (i < font.size() && std::isdigit(static_cast<unsigned char>(font[i])) && value < 1'000'000) {
            value = value * 10 + (font[i++] - '0');
            digits = true;
        }
        return digits ? std::optional<int>(value) : std::nullopt;
    };
    while (true) {
        const std::optional<int> start = readInt();
        // The closing bracket of the array is no digit, so it ends the loop here.
        if (!start) break;
        skipBlanks();
        if (i < font.size() && font[i] == '[') {
            ++i;
            // The bracketed form names only its first CID; each width that follows belongs to the
            // next CID in turn.
            int cid = *start;
            while (readInt()) cids.insert(cid++);
            skipBlanks();
            if (i >= font.size() || font[i] != ']') return {};
            ++i;
        } else {
            const std::optional<int> last = readInt();
            // The third number, the shared width, has to be present but its value is not needed. A
            // reversed range, or one of more than 65536 CIDs, rejects the array before the loop
            // below can fill the set with it.
            if (!last || !readInt() || *last < *start || *last - *start > 65535) return {};
            for (int cid = *start; cid <= *last; ++cid) cids.insert(cid);
        }
    }
    return cids;
}

// Reads "00A3" as 163 and returns -1 for a character that is no hex digit. The limit is tested
// before the multiplication, so the result never exceeds 0xFFFFFF.
int hexValue(std::string_view text) {
    int value = 0;
    for (const char c : text) {
        const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                          : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                          : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                                                                      : -1;
        if (digit < 0 || value > 0xFFFFF) return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The source CIDs a ToUnicode map gives text to: the first two <…> of each
// bfrange line, the first of each bfchar line.
std::set<int> mappedCids(std::string_view map) {
    std::set<int> cids;
    for (const auto& [begin, end, isRange] :
         {std::tuple{"beginbfrange", "endbfrange", true}, std::tuple{"beginbfchar", "endbfchar", false}}) {
        std::size_t at = 0;
        while ((at = map.find(begin, at)) != std::string_view::npos) {
            const std::size_t stop = map.find(end, at);
            if (stop == std::string_view::npos) break;
            // The entries begin on the line after the keyword, so the search starts from the first
            // line break behind it.
            std::size_t line = map.find('\n', at);
            while (line != std::string_view::npos && line < stop) {
                const std::size_t next = map.find('\n', line + 1);
                const std::string_view text =
                    map.substr(line + 1, (next == std::string_view::npos ? stop : next) - line - 1);
                // Two codes are enough: a range has its source CIDs in the first two, and a bfchar
                // line has its source in the first. The line with the end keyword is scanned as
                // well, but without angle brackets it yields no codes.
                std::vector<int> codes;
                std::size_t open = 0;
                while (codes.size() < 2 && (open = text.find('<', open)) != std::string_view::npos) {
                    const std::size_t close = text.find('>', open);
                    if (close == std::string_view::npos) break;
                    codes.push_back(hexValue(text.substr(open + 1, close - open - 1)));
                    open = close;
                }
                // "<0003> <0005> <0041>" marks 3, 4 and 5 as mapped. A code that hexValue refused
                // is -1 and drops the line.
                if (isRange && codes.size() == 2 && codes[0] >= 0 && codes[1] >= codes[0]) {
                    for (int cid = codes[0]; cid <= codes[1] && cid - codes[0] <= 65535; ++cid) cids.insert(cid);
                } else if (!isRange && !codes.empty() && codes[0] >= 0) {
                    cids.insert(codes[0]);
                }
                line = next;
            }
            // Continues behind this block, as a map may hold several blocks of the same kind.
            at = stop;
        }
    }
    return cids;
}

// ToUnicode targets are UTF-16BE, so a code point from 0x10000 up becomes a surrogate pair.
// U+1F6B2 has the offset 0xF6B2, whose upper bits give D83D and lower ten bits DEB2, written as
// D83DDEB2.
std::string utf16Hex(char32_t codePoint) {
    char text[16];
    if (codePoint < 0x10000) {
        std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(codePoint));
    } else {
        const char32_t offset = codePoint - 0x10000;
        std::snprintf(text, sizeof text, "%04X%04X", static_cast<unsigned>(0xD800 + (offset >> 10)),
                      static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
    }
    return text;
}

// A new version of an existing object. It keeps the old number, so the font's reference leads to
// the new text without the font object being touched; the text is all that stands between the
// "obj" and "endobj" lines.
struct ReplacedObject {
    int number = 0;
    std::string text;
};

}  // namespace

std::optional<QString> installedFamilyWith(char32_t codePoint) {
    static std::mutex mutex;
    static std::map<char32_t, std::optional<QString>> found;
    // Held during the whole search, so a second thread waits for the result instead of walking the
    // fonts again, and the map is never changed by two threads at once.
    const std::lock_guard lock(mutex);
    if (const auto known = found.find(codePoint); known != found.end()) return known->second;
    std::optional<QString> family;
    for (const QString& candidate : QFontDatabase::families()) {
        QFont font(candidate);
        // Without this Qt could take the glyph from another font, and the answer would not be
        // about the candidate.
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QRawFont::fromFont(font).supportsCharacter(static_cast<quint32>(codePoint))) {
            family = candidate;
            break;
        }
    }
    // A failed search is stored too, so the walk over all families happens once per character. A
    // font installed later is therefore not noticed while the process runs.
    found.emplace(codePoint, family);
    return family;
}

std::string postScriptNameOf(const QRawFont& font) {
    const QByteArray table = font.fontTable("name");
    const std::uint16_t count = bigEndian16(table, 2);
    const std::uint16_t strings = bigEndian16(table, 4);
    for (std::uint16_t record = 0; record < count; ++record) {
        // The records follow a header of 6 bytes and take 12 bytes each, so record 2 starts at
        // byte 30.
        const qsizetype at = 6 + 12 * static_cast<qsizetype>(record);
        const std::uint16_t platform = bigEndian16(table, at);
        const std::uint16_t nameId = bigEndian16(table, at + 6);
        const std::uint16_t length = bigEndian16(table, at + 8);
        const qsizetype offset = static_cast<qsizetype>(strings) + bigEndian16(table, at + 10);
        // String offsets count from the string area, not from the table's start. A record that
        // points past the end of the table is passed over, which keeps the copies below within its
        // bytes.
        if (nameId != 6 || offset + length > table.size()) continue;
        std::string name;
        if (platform == 1) {
            name.assign(table.constData() + offset, length);
        } else if (platform == 0 || platform == 3) {
            // These platforms store UTF-16BE, and the loop keeps the low byte of each unit: 00 41
            // becomes A. This suits PostScript names, which are ASCII.
            for (qsizetype i = 0; i + 1 < length; i += 2) name += static_cast<char>(table[offset + i + 1]);
        }
        if (!name.empty()) return name;
    }
    return {};
}

QByteArray withNonBmpTextEntries(const QByteArray& pdf, const PdfFontCharacters& drawn) {
    // A view into the caller's bytes, without a copy. The later appends go to a separate
    // QByteArray, so the views stay valid throughout.
    const std::string_view text(pdf.constData(), static_cast<std::size_t>(pdf.size()));
    std::vector<ReplacedObject> replaced;
    std::size_t at = 0;
    while ((at = text.find("/Subtype /Type0", at)) != std::string_view::npos) {
        const std::size_t objectEnd = text.find("endobj", at);
        if (objectEnd == std::string_view::npos) break;
        // Starts at the subtype, not at the head of the object, so the three keys read below have
        // to follow it; a font that has them earlier is skipped.
        const std::string_view font = text.substr(at, objectEnd - at);
        // Moved on before the checks, so that each continue below goes to the next font and not to
        // this one again.
        at = objectEnd;
        const std::size_t nameAt = font.find("/BaseFont /");
        if (nameAt == std::string_view::npos) continue;
        const std::size_t nameEnd = font.find_first_of(" \n/>", nameAt + 11);
        // The lookup is exact: the key in drawn has to equal the whole name as it stands in the
        // file.
        const std::string baseFont(font.substr(nameAt + 11, nameEnd - nameAt - 11));
        const auto characters = drawn.find(baseFont);
        if (characters == drawn.end() || characters->second.empty()) continue;
        const long long descendant = numberAfter(font, "/DescendantFonts [");
        const long long toUnicode = numberAfter(font, "/ToUnicode");
        if (descendant < 0 || toUnicode < 0) continue;
        const std::string_view map = objectText(text, static_cast<int>(toUnicode));
        // The map is edited as plain text, so one whose "endcmap" can't be found, as in a
        // compressed stream, is left alone.
        const std::size_t streamAt = map.find("stream\n");
        const std::size_t mapEnd = map.find("endcmap");
        if (streamAt == std::string_view::npos || mapEnd == std::string_view::npos) continue;
        // With widths for CIDs 1 to 5 and text for 1 to 3, CIDs 4 and 5 remain; two drawn
        // characters then go to 4 and 5 in their order.
        std::set<int> missing = widthCids(objectText(text, static_cast<int>(descendant)));
        for (const int cid : mappedCids(map)) missing.erase(cid);
        if (missing.size() != characters->second.size()) continue;
        std::string entries = std::to_string(missing.size()) + " beginbfchar\n";
        auto character = characters->second.begin();
        for (const int cid : missing) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X", cid);
            entries += "<" + std::string(code) + "> <" + utf16Hex(*character++) + ">\n";
        }
        entries += "endbfchar\n";
        // The new block goes directly before "endcmap", the last place where the map still accepts
        // entries. The 7 skips "stream" and its line break.
        const std::string_view before = map.substr(streamAt + 7, mapEnd - streamAt - 7);
        const std::string_view after = map.substr(mapEnd, map.rfind("endstream") - mapEnd);
        const std::string stream = std::string(before) + entries + std::string(after);
        // The dictionary is written anew, because the length has to count the added entries too.
        replaced.push_back({static_cast<int>(toUnicode),
                            "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "endstream\n"});
    }
    if (replaced.empty()) return pdf;

    // The trailer of the writer's file: its size, root and information, and
    // where its cross-reference table begins.
    const std::size_t trailerAt = text.rfind("trailer");
    const std::size_t startAt = text.rfind("startxref");
    if (trailerAt == std::string_view::npos || startAt == std::string_view::npos || startAt < trailerAt) return pdf;
    const std::string_view trailer = text.substr(trailerAt, startAt - trailerAt);
    // The size can be reused as it is, since the update replaces existing objects and adds no new
    // numbers.
    const long long size = numberAfter(trailer, "/Size");
    const long long root = numberAfter(trailer, "/Root");
    const long long info = numberAfter(trailer, "/Info");
    const long long previous = numberAfter(text.substr(startAt), "startxref\n");
    // The information entry is optional and is left out below when absent; without the other three
    // no valid trailer can be written.
    if (size < 0 || root < 0 || previous < 0) return pdf;

    QByteArray updated = pdf;
    // Makes the first appended object start on a line of its own.
    if (!updated.endsWith('\n')) updated += '\n';
    std::string table = "xref\n";
    for (const ReplacedObject& object : replaced) {
        char entry[32];
        // The offset is taken before the object is appended, so it points at its "N 0 obj" line.
        // Each object forms a subsection of one entry, and an entry has to be exactly 20 bytes,
        // hence the ten padded digits and the blank before the line break.
        std::snprintf(entry, sizeof entry, "%d 1\n%010lld 00000 n \n", object.number,
                      static_cast<long long>(updated.size()));
        table += entry;
        const std::string body = std::to_string(object.number) + " 0 obj\n" + object.text + "endobj\n";
        updated.append(body.data(), static_cast<qsizetype>(body.size()));
    }
    // Taken after the last object, as the new table is appended right here and "startxref" has to
    // name this position.
    const long long tableAt = updated.size();
    table += "trailer\n<<\n/Size " + std::to_string(size) + "\n/Root " + std::to_string(root) + " 0 R\n";
    if (info >= 0) table += "/Info " + std::to_string(info) + " 0 R\n";
    // Links to the writer's own table, where readers find all objects that were not replaced.
    table += "/Prev " + std::to_string(previous) + "\n>>\nstartxref\n" + std::to_string(tableAt) + "\n%%EOF\n";
    updated.append(table.data(), static_cast<qsizetype>(table.size()));
    return updated;
}

}  // namespace nurv
