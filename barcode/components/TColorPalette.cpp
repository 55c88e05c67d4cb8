/*
 * Draws a fixed 13 by 4 grid of colours from a constant table and tracks a foreground index, a
 * background index and a keyboard cursor, exposing each cell to assistive technology. Mouse
 * buttons and the F and B keys route into setIndex, which stores the index, moves the cursor,
 * repaints, renames the affected accessible cells and raises OnChange. CellRect and CellAt both
 * divide the widget's size by the grid, so painting, hit testing and accessible rectangles agree.
 * TColDlg places one palette at 208 by 64, giving 16 by 16 cells, above OK and Cancel buttons.
 */
#include "barcode/components/TColorPalette.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const unsigned kColours[TColorPalette::kCount] = {
    0xFFFFFF, 0xFF9999, 0xFFCC99, 0xFFFF99, 0xCCFF99, 0x99FF99, 0x99FFCC, 0x99FFFF, 0x99CCFF,
    0x9999FF, 0xCC99FF, 0xFF99FF, 0xFF99CC,
    0xCCCCCC, 0xFF3333, 0xFF9933, 0xFFFF33, 0x99FF33, 0x33FF33, 0x33FF99, 0x33FFFF, 0x3399FF,
    0x3333FF, 0x9933FF, 0xFF33FF, 0xFF3399,
    0x666666, 0xCC0000, 0xCC6600, 0xCCCC00, 0x66CC00, 0x00CC00, 0x00CC66, 0x00CCCC, 0x0066CC,
    0x0000CC, 0x6600CC, 0xCC00CC, 0xCC0066,
    0x000000, 0x660000, 0x663300, 0x666600, 0x336600, 0x006600, 0x006633, 0x006666, 0x003366,
    0x000066, 0x330066, 0x660066, 0x660033,
};

// The colour names of the grid: a lightness per row, a hue per column (the first is grey).
const char* const kRowWords[TColorPalette::kRows] = {"淡い", "明るい", "", "暗い"};
const char* const kHueWords[TColorPalette::kColumns - 1] = {
    "赤", "橙", "黄", "黄緑", "緑", "青緑", "水色", "空色", "青", "紫", "赤紫", "ローズ"};
const char* const kGreyWords[TColorPalette::kRows] = {"白", "明るい灰色", "暗い灰色", "黒"};

// A cell of the grid as assistive technology sees it: an item of the palette's list, named by
// its colour.
class PaletteCellAccessible : public QAccessibleInterface {
public:
    // Holds the palette through a QPointer, so once the palette is destroyed isValid turns false
    // and each query gives an empty answer.
    PaletteCellAccessible(TColorPalette* palette, int index) : palette_(palette), index_(index) {}
    bool isValid() const override { return palette_; }
    // A cell has no QObject of its own; it is known only by its palette and index.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(palette_); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && palette_ ? palette_->CellName(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!palette_) return {};
        const QRect r = palette_->CellRect(index_);
        return QRect(palette_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State st;
        if (!palette_) return st;
        st.focusable = true;
        st.selectable = true;
        // Focused only while the palette has the keyboard and this cell is under the cursor,
        // matching the focus frame paintEvent draws.
        st.focused = palette_->hasFocus() && palette_->CursorIndex() == index_;
        // A cell counts as selected when it carries an FG, BG or FB label, so the cell of a
        // disabled colour is not selected.
        st.selected = !palette_->CellLabel(index_).isEmpty();
        st.invisible = !palette_->isVisible();
        return st;
    }

private:
    QPointer<TColorPalette> palette_;
    int index_;
};

// The palette as a list of its cells; the cell under the cursor has the keyboard.
class PaletteAccessible : public QAccessibleWidget {
public:
    explicit PaletteAccessible(TColorPalette* palette) : QAccessibleWidget(palette, QAccessible::List) {}
    ~PaletteAccessible() override {
        for (QAccessible::Id id : std::as_const(cells_)) QAccessible::deleteAccessibleInterface(id);
    }
    // All 52 cells are children, whether or not their interface has been made yet.
    int childCount() const override { return TColorPalette::kCount; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= TColorPalette::kCount) return nullptr;
        // Cell interfaces are made on first request, registered with QAccessible and cached by
        // index, so repeated queries return the same object; the destructor deletes each
        // registered one.
        if (const auto it = cells_.constFind(index); it != cells_.constEnd())
            return QAccessible::accessibleInterface(*it);
        auto* cell = new PaletteCellAccessible(palette(), index);
        cells_.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* c) const override {
        for (auto it = cells_.constBegin(); it != cells_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == c) return it.key();
        return -1;
    }
    // Global coordinates are mapped into the palette, and a point inside it goes through CellAt;
    // local (40, 20) gives cell 15.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = palette()->mapFromGlobal(QPoint(x, y));
        return palette()->rect().contains(p) ? child(palette()->CellAt(p)) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        return palette()->hasFocus() ? child(palette()->CursorIndex()) : nullptr;
    }

private:
    TColorPalette* palette() const { return static_cast<TColorPalette*>(widget()); }
    mutable QHash<int, QAccessible::Id> cells_;
};

// Installed as an accessibility factory; it wraps only widgets whose class name is TColorPalette
// and declines everything else.
QAccessibleInterface* PaletteFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("TColorPalette") && object && object->isWidgetType())
        return new PaletteAccessible(static_cast<TColorPalette*>(object));
    return nullptr;
}

}  // namespace

TColorPalette::TColorPalette(QWidget* parent) : QWidget(parent) {
    // A static local's initializer runs once per process, so building several palettes installs
    // the factory only once.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PaletteFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("ColorPalette1"));
    setAccessibleName(QStringLiteral("色"));
    setAccessibleDescription(QStringLiteral("矢印キーで選び、F で前景色、B で背景色にします"));
    // 208 by 64 splits into 16 by 16 pixel cells.
    resize(208, 64);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPointSize(8);
    setFont(f);
}

QColor TColorPalette::ColorAt(int index) {
    // Index 52 (kNone) and anything outside 0..51 give an invalid QColor.
    if (index < 0 || index >= kCount) return QColor();
    return QColor::fromRgb(kColours[index]);
}

// Shared by both colour setters, with field being fg_ or bg_. An out-of-range value stores kNone
// and leaves the cursor where it was, while a valid one also moves the cursor to that cell. The
// early return on an unchanged value means OnChange and the accessibility events fire only on a
// real change.
void TColorPalette::setIndex(int& field, int v) {
    if (v == field) return;
    const int was = field;
    if (v < 0 || v >= kCount) {
        field = kNone;
    } else {
        field = v;
        cursor_ = v;
    }
    update();
    // The marks are part of the cells' names: the cell that lost one and the one that got it.
    for (int cell : {was, field}) {
        if (cell == kNone || !QAccessible::isActive()) continue;
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        ev.setChild(cell);
        QAccessible::updateAccessibility(&ev);
    }
    if (OnChange) OnChange(this);
}

void TColorPalette::announceCursor() {
    // Nothing is sent without focus, since a cell only counts as focused while the palette has the
    // keyboard.
    if (!hasFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent ev(this, QAccessible::Focus);
    ev.setChild(cursor_);
    QAccessible::updateAccessibility(&ev);
}

void TColorPalette::setForegroundIndex(int v) { setIndex(fg_, v); }
void TColorPalette::setBackgroundIndex(int v) { setIndex(bg_, v); }
void TColorPalette::setForegroundEnabled(bool v) {
    fgEnabled_ = v;
    update();
}
void TColorPalette::setBackgroundEnabled(bool v) {
    bgEnabled_ = v;
    update();
}

void TColorPalette::SelectForegroundColor(const QColor& c) {
    // A colour that is already current changes nothing; otherwise each index from 0 to 52 whose
    // colour equals c is applied, and a colour not in the grid leaves the index as it is.
    if (c == GetForegroundColor()) return;
    for (int i = 0; i <= kNone; ++i)
        if (ColorAt(i) == c) setForegroundIndex(i);
}

void TColorPalette::SelectBackgroundColor(const QColor& c) {
    if (c == GetBackgroundColor()) return;
    for (int i = 0; i <= kNone; ++i)
        if (ColorAt(i) == c) setBackgroundIndex(i);
}

// The point is clamped into the widget, divided by the cell size (at least 1, so a tiny widget
// never divides by zero) and capped at the last row and column. At 208 by 64, point (40, 20) gives
// column 2, row 1, cell 15; a point left of or above the widget lands in cell 0.
int TColorPalette::CellAt(QPoint p) const {
    const int x = std::clamp(p.x(), 0, width() - 1);
    const int y = std::clamp(p.y(), 0, height() - 1);
    const int cw = std::max(1, width() / kColumns);
    const int ch = std::max(1, height() / kRows);
    return std::min(y / ch, kRows - 1) * kColumns + std::min(x / cw, kColumns - 1);
}

// Cells are width/13 by height/4 by integer division, so cell 15 at 208 by 64 is the 16 by 16
// square at (32, 16).
QRect TColorPalette::CellRect(int i) const {
    const int cw = width() / kColumns;
    const int ch = height() / kRows;
    return QRect((i % kColumns) * cw, (i / kColumns) * ch, cw, ch);
}

// Column 0 takes a grey word per row; other columns join the row's lightness word with the hue
// word. The hex value and any enabled foreground or background mark follow, so index 15 is the
// row-1 word, the second hue word, " #" and six upper-case hex digits.
QString TColorPalette::CellName(int i) const {
    if (i < 0 || i >= kCount) return {};
    const int row = i / kColumns;
    const int column = i % kColumns;
    QString name = column == 0 ? QString::fromUtf8(kGreyWords[row])
                               : QString::fromUtf8(kRowWords[row]) + QString::fromUtf8(kHueWords[column - 1]);
    name += QStringLiteral(" #") + ColorAt(i).name(QColor::HexRgb).mid(1).toUpper();
    if (i == fg_ && fgEnabled_) name += QStringLiteral("、前景色");
    if (i == bg_ && bgEnabled_) name += QStringLiteral("、背景色");
    return name;
}

QString TColorPalette::CellLabel(int i) const {
    // A cell holding both colours gets FB only when both are enabled; a disabled colour's mark is
    // dropped, so with the background disabled that cell reads FG.
    if (i == fg_ && i == bg_ && fgEnabled_ && bgEnabled_) return QStringLiteral("FB");
    if (i == fg_ && fgEnabled_) return QStringLiteral("FG");
    if (i == bg_ && bgEnabled_) return QStringLiteral("BG");
    return {};
}

void TColorPalette::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < kCount; ++i) {
        const QRect r = CellRect(i);
        const QColor c = ColorAt(i);
        p.fillRect(r, c);
        // Sunken edge.
        p.setPen(Qt::darkGray);
        p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
        p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
        p.setPen(Qt::white);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        const QString label = CellLabel(i);
        if (!label.isEmpty()) {
            // The label is drawn in the bitwise complement of the cell's RGB, e.g. black on the
            // white cell.
            p.setPen(QColor(~c.rgb() & 0xFFFFFF));
            p.drawText(r, Qt::AlignCenter, label);
        }
        // The focus frame is a black rectangle with a white one shifted a pixel up and left, drawn
        // only while the palette has focus.
        if (i == cursor_ && hasFocus()) {
            const QRect f = r.adjusted(1, 1, -2, -2);
            p.setPen(Qt::black);
            p.drawRect(f);
            p.setPen(Qt::white);
            p.drawRect(f.translated(-1, -1));
        }
    }
}

void TColorPalette::mousePressEvent(QMouseEvent* e) {
    // The left button sets the foreground and the right one the background regardless of the
    // enabled flags; OnClick is not raised here.
    const int cell = CellAt(e->position().toPoint());
    if (e->button() == Qt::LeftButton) setForegroundIndex(cell);
    else if (e->button() == Qt::RightButton) setBackgroundIndex(cell);
}

bool TColorPalette::event(QEvent* e) {
    // The arrow keys belong to the palette, not to the dialog's focus chain.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Left || k->key() == Qt::Key_Right || k->key() == Qt::Key_Up ||
            k->key() == Qt::Key_Down) {
            // Accepting ShortcutOverride keeps the arrow keys from being taken as shortcuts, so
            // they arrive as key presses; the press itself goes straight to keyPressEvent and is
            // reported handled.
            if (e->type() == QEvent::ShortcutOverride) {
                e->accept();
                return true;
            }
            keyPressEvent(k);
            return true;
        }
    }
    return QWidget::event(e);
}

void TColorPalette::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    // The cursor wraps through the whole grid: Left from 0 goes to 51, Right from 51 goes to 0.
    case Qt::Key_Left: cursor_ = cursor_ == 0 ? kCount - 1 : cursor_ - 1; break;
    case Qt::Key_Right: cursor_ = cursor_ == kCount - 1 ? 0 : cursor_ + 1; break;
    // Up from the top row jumps to the same column of the bottom row (3 goes to 42); Down from the
    // bottom row returns to the top (42 goes to 3).
    case Qt::Key_Up: cursor_ = cursor_ < kColumns ? cursor_ + kColumns * (kRows - 1) : cursor_ - kColumns; break;
    case Qt::Key_Down: cursor_ = cursor_ >= kColumns * (kRows - 1) ? cursor_ % kColumns : cursor_ + kColumns; break;
    // F and B do nothing while their colour is disabled; when enabled they raise OnClick even if
    // the index did not change, while OnChange fires only on a change.
    case Qt::Key_F:
        if (fgEnabled_) {
            setForegroundIndex(cursor_);
            if (OnClick) OnClick(this);
        }
        break;
    case Qt::Key_B:
        if (bgEnabled_) {
            setBackgroundIndex(cursor_);
            if (OnClick) OnClick(this);
        }
        break;
    // Any other key goes to QWidget and returns early, skipping the repaint, the announcement and
    // the accept.
    default: QWidget::keyPressEvent(e); return;
    }
    update();
    announceCursor();
    e->accept();
}

// Gaining or losing focus repaints so the focus frame appears or disappears; gaining it also
// announces the cursor's cell.
void TColorPalette::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
    announceCursor();
}

void TColorPalette::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

TColDlg::TColDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ColDlg"));
    setWindowTitle(QStringLiteral("色の設定"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* v = new QVBoxLayout(this);
    ColorPalette1 = new TColorPalette(this);
    // Fixed at 208 by 64 so each cell stays 16 by 16 pixels.
    ColorPalette1->setFixedSize(208, 64);
    v->addWidget(ColorPalette1);
    auto* h = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkBtn"));
    auto* cancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // Cancel, not OK, is the default button, so Enter closes the dialog without accepting.
    cancel->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    h->addStretch();
    h->addWidget(ok);
    h->addWidget(cancel);
    v->addLayout(h);
}

void TColDlg::showEvent(QShowEvent* e) {
    // Centres the dialog over the parent's frame before it is shown.
    if (parentWidget()) move(parentWidget()->frameGeometry().center() - rect().center());
    QDialog::showEvent(e);
}
