#pragma once
// Characters beyond the Basic Multilingual Plane (🚲, 𠮷) in a PDF of Qt's
// writer. The document's font rarely has them, so each gets an installed
// font that does (fontconfig's, through the font database), chosen at run
// time. And Qt's writer maps each embedded glyph back to text from its
// font's BMP code points only: the glyph of such a character has no entry in
// its font's ToUnicode map, and copying, searching and text extraction lose
// it. The missing entries are added as an incremental update of the file
// (new versions of the maps appended; the writer's bytes stay as they are).

#include <QByteArray>
#include <QRawFont>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

// The first family of the font database with a glyph for `codePoint`;
// none when no installed font has one.
std::optional<QString> installedFamilyWith(char32_t codePoint);

// The PostScript name of the font (its name table's record 6), as the PDF
// writer names the embedded font; empty when the font has none.
std::string postScriptNameOf(const QRawFont& font);

// The characters beyond the BMP each embedded font (by PostScript name) drew,
// each once, in the order of their first appearance on the pages.
using PdfFontCharacters = std::map<std::string, std::vector<char32_t>>;

// The PDF with ToUnicode entries for the glyphs that Qt's writer left
// without one: per font, its glyphs without an entry in ascending order are
// the glyphs in the order it first drew them, so they are matched with the
// characters of `drawn`; a font whose count of such glyphs differs is left
// as it is (a wrong entry would be worse than none). Unchanged when nothing
// is added or the file is not laid out as Qt writes it.
QByteArray withNonBmpTextEntries(const QByteArray& pdf, const PdfFontCharacters& drawn);

}  // namespace nurv
