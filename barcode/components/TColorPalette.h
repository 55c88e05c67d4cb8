#pragma once
// TColorPalette: a grid of 52 colours, 13 columns by 4 rows, with a foreground cell (left
// button, key F) and a background cell (right button, key B); index 52 stands for no colour.
// TColDlg: the colour dialog built around it.
#include <QColor>
#include <QDialog>
#include <QWidget>
#include <functional>

class TColorPalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCount = 52;
    static constexpr int kColumns = 13;
    static constexpr int kRows = 4;
    static constexpr int kNone = 52;

    explicit TColorPalette(QWidget* parent = nullptr);

    int ForegroundIndex() const { return fg_; }
    void setForegroundIndex(int v);
    int BackgroundIndex() const { return bg_; }
    void setBackgroundIndex(int v);
    bool ForegroundEnabled() const { return fgEnabled_; }
    void setForegroundEnabled(bool v);
    bool BackgroundEnabled() const { return bgEnabled_; }
    void setBackgroundEnabled(bool v);
    int CursorIndex() const { return cursor_; }

    void SelectForegroundColor(const QColor& c);
    void SelectBackgroundColor(const QColor& c);
    QColor GetForegroundColor() const { return ColorAt(fg_); }
    QColor GetBackgroundColor() const { return ColorAt(bg_); }

    // The colour of a cell; an invalid QColor for 52 (no colour) and beyond.
    static QColor ColorAt(int index);
    // The cell under a point of the control (the point clamped to the control first).
    int CellAt(QPoint p) const;
    // The label painted in a cell: "FB", "FG", "BG" or "".
    QString CellLabel(int index) const;
    // What a screen reader calls a cell: its colour, and which of the two colours it is.
    QString CellName(int index) const;
    // Where a cell is drawn, in the control's coordinates.
    QRect CellRect(int index) const;

    std::function<void(QObject*)> OnChange;
    std::function<void(QObject*)> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    bool event(QEvent* e) override;

private:
    void setIndex(int& field, int v);
    // Tells assistive technology that the cursor's cell has the keyboard.
    void announceCursor();

    int fg_ = 0;
    int bg_ = 0;
    bool fgEnabled_ = true;
    bool bgEnabled_ = true;
    int cursor_ = 0;
};

class TColDlg : public QDialog {
    Q_OBJECT
public:
    explicit TColDlg(QWidget* owner = nullptr);
    TColorPalette* ColorPalette1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
};
