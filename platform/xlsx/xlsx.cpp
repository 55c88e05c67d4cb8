/*
 * Wraps libxlsxwriter in Workbook and Worksheet. The workbook opens a WholeFile, points the
 * library at its temporary path, and hands out sheets that write cells, sizes, page setup, breaks
 * and pictures. Each library error becomes text kept by Workbook::fail, which records only the
 * first one, and save() refuses to write once any step has failed. Each distinct cell style
 * becomes one library format, reused through a key built from its fields. DisplaySize reads a
 * PNG's header and pHYs chunk so that a picture is checked before it is inserted.
 */
#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QtEndian>

#include <xlsxwriter.h>

namespace kv::xlsx {

namespace {

// lxw_strerror gives the library's own message for an error code, read here as UTF-8.
QString LxwText(int error) { return QString::fromUtf8(lxw_strerror(lxw_error(error))); }

// Reads four bytes at `at` as a big-endian number, the way PNG stores lengths and sizes; callers
// check that the four bytes exist.
quint32 BigEndian32(const QByteArray& data, qsizetype at) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data.constData()) + at);
}

// The 0x1f separator keeps the fields apart, and equal styles give equal keys: {"Arial", 11, Left,
// Top} gives "Arial", "11", "1", "2" joined by 0x1f, so every such style shares one format.
QString StyleKey(const CellStyle& s) {
    return QStringLiteral("%1\x1f%2\x1f%3\x1f%4")
        .arg(s.fontName)
        .arg(s.fontSize)
        .arg(int(s.horizontal))
        .arg(int(s.vertical));
}

}  // namespace

QSizeF DisplaySize(const QByteArray& png) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // 33 bytes is the 8-byte signature plus the IHDR chunk (4 length, 4 type, 13 data, 4 CRC);
    // width and height are IHDR's first two fields, at offsets 16 and 20.
    if (png.size() < 33 || !png.startsWith(signature) || png.mid(12, 4) != "IHDR") return {};
    const double width = BigEndian32(png, 16), height = BigEndian32(png, 20);
    double xDpi = 96, yDpi = 96;
    // pHYs, when present, comes before the image data; only a unit of metres gives a resolution.
    for (qsizetype at = 8; at + 8 <= png.size();) {
        const quint32 length = BigEndian32(png, at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT" || type == "IEND") break;
        // pHYs data is x and y pixels per unit (4 bytes each) followed by a unit byte at at+16,
        // where 1 means metres; the check at+17 keeps that byte inside the buffer.
        if (type == "pHYs" && length >= 9 && at + 17 <= png.size() && png.at(at + 16) == 1) {
            const quint32 xPpm = BigEndian32(png, at + 8), yPpm = BigEndian32(png, at + 12);
            if (xPpm && yPpm) {
                // Pixels per metre times 0.0254 gives dots per inch: 3780 gives about 96 and 11811
                // gives 300.
                xDpi = xPpm * 0.0254;
                yDpi = yPpm * 0.0254;
            }
        }
        // Skips the length, type, data and CRC: a 9-byte pHYs chunk at offset 33 moves `at` to 33
        // + 12 + 9 = 54.
        at += 12 + qsizetype(length);
    }
    // Scales to 96 per inch: a 600-pixel-wide image at 300 dpi shows 192 pixels wide. A zero width
    // or height gives an empty size, which insertPicture treats as no PNG.
    return {width * 96.0 / xDpi, height * 96.0 / yDpi};
}

// ---- Worksheet

bool Worksheet::check(int error, const char* what) {
    // Every library call's result passes through here, and the message names the operation by
    // `what`.
    if (error == LXW_NO_ERROR) return true;
    book_->fail(QStringLiteral("%1: %2").arg(QLatin1String(what), LxwText(error)));
    return false;
}

bool Worksheet::setText(int row, int col, const QString& text, const CellStyle& style) {
    // A null format means the workbook could not make it, and that failure is already recorded.
    lxw_format* f = book_->format(style);
    if (!f) return false;
    // The temporary UTF-8 bytes live until the end of the full expression, so the pointer stays
    // valid for the call.
    return check(worksheet_write_string(sheet_, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(), f),
                 "cell text");
}

bool Worksheet::setRowHeight(int row, double points) {
    return check(worksheet_set_row(sheet_, lxw_row_t(row), points, nullptr), "row height");
}

bool Worksheet::setColumnWidthPixels(int firstCol, int lastCol, int pixels, const CellStyle* style) {
    lxw_format* f = style ? book_->format(*style) : nullptr;
    // A style that was given but could not be turned into a format fails here, so the width is not
    // set without it.
    if (style && !f) return false;
    return check(worksheet_set_column_pixels(sheet_, lxw_col_t(firstCol), lxw_col_t(lastCol), uint32_t(pixels), f),
                 "column width");
}

bool Worksheet::setPageSetup(const PageSetup& page) {
    // The paper and orientation setters return nothing; only the header and footer calls can fail.
    worksheet_set_paper(sheet_, uint8_t(page.paperSize));
    if (page.portrait)
        worksheet_set_portrait(sheet_);
    else
        worksheet_set_landscape(sheet_);
    worksheet_set_margins(sheet_, page.left, page.right, page.top, page.bottom);
    // The header and footer distances travel with the (empty) header and footer.
    lxw_header_footer_options header{};
    header.margin = page.header;
    lxw_header_footer_options footer{};
    footer.margin = page.footer;
    // Empty header and footer texts carry the margins; if the header call fails, the footer is not
    // set.
    if (!check(worksheet_set_header_opt(sheet_, "", &header), "header") ||
        !check(worksheet_set_footer_opt(sheet_, "", &footer), "footer"))
        return false;
    worksheet_set_print_scale(sheet_, uint16_t(page.zoom));
    return true;
}

bool Worksheet::setHorizontalPageBreaks(const std::vector<int>& rowsAfterBreak) {
    // A second call is refused before any change, so the first call's breaks stay; the flag is set
    // only after the list has passed its checks.
    if (breaksSet_) return check(LXW_ERROR_PARAMETER_VALIDATION, "page breaks set twice");
    if (rowsAfterBreak.empty()) return true;
    // LXW_BREAKS_MAX is the library's limit on manual breaks.
    if (rowsAfterBreak.size() > LXW_BREAKS_MAX) {
        book_->fail(QStringLiteral("page breaks: more than %1").arg(LXW_BREAKS_MAX));
        return false;
    }
    // libxlsxwriter takes the row before each break, in a list that ends with 0.
    std::vector<lxw_row_t> list;
    for (int row : rowsAfterBreak) {
        // 0 ends the list the library reads, so a break before row 0 would cut it short; negatives
        // are refused with it. Breaks before rows 10 and 20 give {10, 20, 0}.
        if (row <= 0) return check(LXW_ERROR_PARAMETER_VALIDATION, "page break before the first row");
        list.push_back(lxw_row_t(row));
    }
    list.push_back(0);
    breaksSet_ = true;
    return check(worksheet_set_h_pagebreaks(sheet_, list.data()), "page breaks");
}

void Worksheet::hideGridlines() { worksheet_gridlines(sheet_, LXW_HIDE_ALL_GRIDLINES); }

bool Worksheet::insertPicture(int row, int col, const Picture& picture) {
    // Checks the bytes before the library sees them; the size itself is not used here.
    if (DisplaySize(picture.png).isEmpty()) {
        book_->fail(QStringLiteral("picture: not a PNG image"));
        return false;
    }
    // `description` must outlive the insert call, because options holds only a pointer into it.
    const QByteArray description = picture.description.toUtf8();
    lxw_image_options options{};
    options.x_offset = picture.xOffset;
    options.y_offset = picture.yOffset;
    options.x_scale = 1;
    options.y_scale = 1;
    options.description = const_cast<char*>(description.constData());
    return check(worksheet_insert_image_buffer_opt(sheet_, lxw_row_t(row), lxw_col_t(col),
                                                   reinterpret_cast<const unsigned char*>(picture.png.constData()),
                                                   size_t(picture.png.size()), &options),
                 "picture");
}

// ---- Workbook

Workbook::Workbook(const QString& path) : file_(path) {
    // The library writes the new file beside the chosen one; a folder that cannot take it
    // fails the save, and the sheets are still made meanwhile.
    const QString temp = file_.open() ? file_.tempPath() : path;
    // QFile::encodeName gives the path in the system's file-name encoding.
    book_ = workbook_new(QFile::encodeName(temp).constData());
    // From here on isValid is false, addSheet returns null and save fails.
    if (!book_) error_ = QStringLiteral("workbook: out of memory");
}

Workbook::~Workbook() {
    // book_ is null after save because workbook_close already freed it; an unsaved workbook is
    // freed here without being written.
    if (book_) lxw_workbook_free(book_);
}

Worksheet* Workbook::addSheet(const QString& name) {
    if (!book_) return nullptr;
    const QByteArray utf8 = name.toUtf8();
    const lxw_error nameError = workbook_validate_sheet_name(book_, utf8.constData());
    if (nameError != LXW_NO_ERROR) {
        fail(QStringLiteral("sheet name \"%1\": %2").arg(name, LxwText(nameError)));
        return nullptr;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book_, utf8.constData());
    if (!sheet) {
        fail(QStringLiteral("sheet \"%1\" could not be added").arg(name));
        return nullptr;
    }
    // The workbook owns its sheets; the returned pointer stays valid until save clears them.
    sheets_.push_back(std::unique_ptr<Worksheet>(new Worksheet(this, sheet)));
    return sheets_.back().get();
}

lxw_format* Workbook::format(const CellStyle& style) {
    if (!book_) return nullptr;
    const QString key = StyleKey(style);
    // A style seen before returns its cached format, so identical styles share one format.
    if (lxw_format* known = formats_.value(key)) return known;
    lxw_format* f = workbook_add_format(book_);
    if (!f) {
        fail(QStringLiteral("format: out of memory"));
        return nullptr;
    }
    // An empty name or a size of 0 leaves the library's default.
    if (!style.fontName.isEmpty()) format_set_font_name(f, style.fontName.toUtf8().constData());
    if (style.fontSize > 0) format_set_font_size(f, style.fontSize);
    switch (style.horizontal) {
    case HAlign::General: break;
    case HAlign::Left: format_set_align(f, LXW_ALIGN_LEFT); break;
    case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
    case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
    }
    switch (style.vertical) {
    case VAlign::Bottom: format_set_align(f, LXW_ALIGN_VERTICAL_BOTTOM); break;
    case VAlign::Center: format_set_align(f, LXW_ALIGN_VERTICAL_CENTER); break;
    case VAlign::Top: format_set_align(f, LXW_ALIGN_VERTICAL_TOP); break;
    }
    formats_.insert(key, f);
    return f;
}

bool Workbook::save() {
    if (!book_) {
        fail(QStringLiteral("workbook already saved or never made"));
        return false;
    }
    if (!error_.isEmpty()) return false;  // a workbook with a refused step is not written
    // An empty temporary path means the WholeFile could not open in the constructor, which then
    // handed the library the chosen path; its error is reported now.
    if (file_.tempPath().isEmpty()) {
        fail(file_.errorString());
        return false;
    }
    // workbook_close writes and frees the workbook, whatever the outcome.
    const lxw_error result = workbook_close(book_);
    // Cleared at once because the close freed the workbook, and the sheets and formats pointed
    // into it.
    book_ = nullptr;
    sheets_.clear();
    formats_.clear();
    if (result != LXW_NO_ERROR) {
        fail(QStringLiteral("%1: %2").arg(file_.tempPath(), LxwText(result)));
        // A failed write is discarded, leaving the chosen name as it was.
        file_.discard();
        return false;
    }
    // Only here does the written file take the chosen name.
    if (!file_.commitWritten()) {
        fail(file_.errorString());
        return false;
    }
    return true;
}

}  // namespace kv::xlsx
