#pragma once
// A worksheet writer over libxlsxwriter with the few operations a printed sheet of cards needs:
// texts with font and alignment, row heights in points, column widths in screen pixels, page
// setup, manual page breaks, hidden gridlines and PNG pictures anchored at a cell. Rows and
// columns count from 0. Nothing reaches the chosen name until Workbook::save(), which writes the
// file whole (kv::file::WholeFile: beside it, flushed to the disk, then renamed); a workbook that
// is destroyed unsaved, or whose save fails, leaves the name as it was.
#include <QByteArray>
#include <QHash>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

#include "platform/file/wholefile.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kv::xlsx {

enum class HAlign { General, Left, Center, Right };
enum class VAlign { Bottom, Center, Top };  // bottom is the spreadsheet's own default

struct CellStyle {
    QString fontName;     // empty: the workbook's default font
    double fontSize = 0;  // points; 0: the default size
    HAlign horizontal = HAlign::General;
    VAlign vertical = VAlign::Bottom;
};

struct PageSetup {
    int paperSize = 9;  // the spreadsheet's paper numbers: 9 is A4
    bool portrait = true;
    // Margins in inches.
    double left = 0.7, right = 0.7, top = 0.75, bottom = 0.75, header = 0.3, footer = 0.3;
    int zoom = 100;  // print scale in percent
};

struct Picture {
    QByteArray png;  // shown at its own dots per inch (none recorded: 96)
    // Pixels from the top-left corner of the anchor cell.
    int xOffset = 0;
    int yOffset = 0;
    QString description;  // alternative text
};

// The size a PNG is shown at, in screen pixels (96 per inch); empty when it is not a PNG.
QSizeF DisplaySize(const QByteArray& png);

class Workbook;

class Worksheet {
public:
    bool setText(int row, int col, const QString& text, const CellStyle& style);
    bool setRowHeight(int row, double points);
    // Columns first..last; `style`, when given, is the format of the columns' empty cells.
    bool setColumnWidthPixels(int firstCol, int lastCol, int pixels, const CellStyle* style = nullptr);
    bool setPageSetup(const PageSetup& page);
    // Manual breaks before each of these rows (ascending).
    bool setHorizontalPageBreaks(const std::vector<int>& rowsAfterBreak);
    // Hides the gridlines on screen and in print.
    void hideGridlines();
    bool insertPicture(int row, int col, const Picture& picture);

private:
    friend class Workbook;
    Worksheet(Workbook* book, lxw_worksheet* sheet) : book_(book), sheet_(sheet) {}
    bool check(int error, const char* what);
    Workbook* book_;
    lxw_worksheet* sheet_;
    bool breaksSet_ = false;
};

class Workbook {
public:
    explicit Workbook(const QString& path);
    ~Workbook();  // discards an unsaved workbook
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    bool isValid() const { return book_ != nullptr; }
    // A new sheet at the end; null (see errorString) when the name is refused.
    Worksheet* addSheet(const QString& name);
    // Writes the file; a workbook is saved once. False with the reason in errorString().
    bool save();
    QString errorString() const { return error_; }

private:
    friend class Worksheet;
    lxw_format* format(const CellStyle& style);
    void fail(const QString& text) { if (error_.isEmpty()) error_ = text; }

    kv::file::WholeFile file_;
    lxw_workbook* book_ = nullptr;
    std::vector<std::unique_ptr<Worksheet>> sheets_;
    QHash<QString, lxw_format*> formats_;
    QString error_;
};

}  // namespace kv::xlsx
