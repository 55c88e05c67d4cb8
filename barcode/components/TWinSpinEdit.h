#pragma once
// TWinSpinEdit: a whole-number edit with an up-down arrow pair. The range (MinValue to
// MaxValue; none when they are equal) is applied by the arrows and when the user leaves the
// field; a value set by code is kept unchanged, so a caller may pass a value outside the
// range on to the drawing.
#include <QLineEdit>
#include <functional>

class QToolButton;

class TWinSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TWinSpinEdit(QWidget* parent = nullptr);

    // Text that is not a number reads as MinValue (and is replaced by it).
    qint64 Value();
    void setValue(qint64 v);
    qint64 MinValue() const { return min_; }
    void setMinValue(qint64 v) { min_ = v; }
    qint64 MaxValue() const { return max_; }
    void setMaxValue(qint64 v) { max_ = v; }
    qint64 Increment() const { return increment_; }
    void setIncrement(qint64 v) { increment_ = v; }
    bool EditorEnabled() const { return editorEnabled_; }
    void setEditorEnabled(bool v) { editorEnabled_ = v; }
    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool v) { autoSelect_ = v; }

    // The value limited to the range.
    qint64 CheckValue(qint64 v) const;
    // The arrow buttons (also the up and down keys).
    void UpClick();
    void DownClick();

    // Raised on every change of the text, by the user or by code.
    std::function<void(QObject*)> OnChange;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool isValidChar(QChar c) const;
    void step(qint64 delta);

    qint64 min_ = 0, max_ = 0, increment_ = 1;
    bool editorEnabled_ = true;
    bool autoSelect_ = true;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};
