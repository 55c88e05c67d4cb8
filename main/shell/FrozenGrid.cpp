/*
 * Keeps the first `count_` columns in view: a child QTableView over the same model and selection
 * model shows only those columns and lies over the left edge of this view's viewport. Scroll-bar
 * links keep both views at the same vertical position, and header-resize links keep the frozen
 * widths equal in both directions. Callers must set the model through setModel so the overlay gets
 * it too; a model reset re-runs SyncFrozen. Double clicks on either view or either header are
 * caught by eventFilter and turned into RowDoubleClicked.
 */
#include "main/shell/FrozenGrid.h"

#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace kp {

namespace {

// Cells draw no focus rectangle; the selected row alone shows where the user is.
class NoFocusRect : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Clearing the focus state makes the style skip the focus rectangle, on both views.
        option->state &= ~QStyle::State_HasFocus;
    }
};

}  // namespace

FrozenGrid::FrozenGrid(int frozenColumns, QWidget* parent)
    : QTableView(parent), count_(frozenColumns), frozen_(new QTableView(this)) {
    for (QTableView* v : {static_cast<QTableView*>(this), frozen_}) {
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->verticalHeader()->hide();
        // The overlay takes this view's row height, so its rows line up with the rows beside them.
        v->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
        v->horizontalHeader()->setSectionsClickable(false);
        v->horizontalHeader()->setHighlightSections(false);
        // Only the main view takes the keyboard; a click on the overlay still selects, because
        // both views share one selection model.
        v->setFocusPolicy(v == this ? Qt::StrongFocus : Qt::NoFocus);
        v->setItemDelegate(new NoFocusRect(v));
        // Tab leaves the grid for the next control; the arrow keys move within it.
        v->setTabKeyNavigation(false);
        // Both viewports and both header viewports report to this object, so that eventFilter sees
        // every double click.
        v->viewport()->installEventFilter(this);
        v->horizontalHeader()->viewport()->installEventFilter(this);
    }
    // The selection stays highlighted without focus.
    QPalette p = palette();
    // The inactive highlight copies the active one, so the selected row stays marked when focus is
    // elsewhere.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    frozen_->setPalette(p);
    frozen_->setStyleSheet(QStringLiteral("QTableView { border: none; }"));
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setAccessibleName(QStringLiteral("frozen columns"));
    // Putting the viewport below the overlay in the stacking order lets the overlay paint over the
    // frozen part.
    viewport()->stackUnder(frozen_);
    // The link runs both ways without looping, because setValue with an unchanged value emits
    // nothing.
    connect(frozen_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, frozen_->verticalScrollBar(), &QAbstractSlider::setValue);
    // When this view's header resizes a frozen column, the overlay's column follows and the
    // overlay is re-placed, since frozenWidth has changed.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section < count_) {
            frozen_->setColumnWidth(section, size);
            placeFrozen();
        }
    });
    connect(frozen_->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // The width check stops the echo that comes back after this view's resize fires the lambda
        // above.
        if (section < count_ && columnWidth(section) != size) setColumnWidth(section, size);
    });
}

void FrozenGrid::setModel(QAbstractItemModel* model) {
    QTableView::setModel(model);
    frozen_->setModel(model);
    // Must follow frozen_->setModel, which gives the overlay a selection model of its own; sharing
    // this view's selection model shows one selection in both views.
    frozen_->setSelectionModel(selectionModel());
    connect(model, &QAbstractItemModel::modelReset, this, &FrozenGrid::SyncFrozen);
    SyncFrozen();
}

void FrozenGrid::SyncFrozen() {
    if (!model()) return;
    for (int c = 0; c < model()->columnCount(); ++c) {
        // Example: with `count_` 2 and 5 columns, columns 2 to 4 are hidden in the overlay, and
        // columns 0 and 1 copy their widths.
        frozen_->setColumnHidden(c, c >= count_);
        if (c < count_) frozen_->setColumnWidth(c, columnWidth(c));
    }
    placeFrozen();
    frozen_->show();
}

int FrozenGrid::frozenWidth() const {
    int w = 0;
    // Example: widths 80 and 120 for two frozen columns give 200; with no model, or fewer columns
    // than `count_`, the sum stops early (0 with no model).
    for (int c = 0; c < count_ && model() && c < model()->columnCount(); ++c) w += columnWidth(c);
    return w;
}

void FrozenGrid::placeFrozen() {
    // The height covers the header and the viewport but stops above the horizontal scroll bar, so
    // the bar stays usable.
    frozen_->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth(),
                         viewport()->height() + horizontalHeader()->height());
}

void FrozenGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    placeFrozen();
}

QModelIndex FrozenGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex current = QTableView::moveCursor(action, modifiers);
    // Keep the cell the cursor moved to out from under the frozen columns.
    if (action == MoveLeft && current.column() >= count_ &&
        visualRect(current).topLeft().x() < frozenWidth()) {
        // Example: scroll value 300, cell at x 150, frozen width 200 gives 250; the cell then sits
        // at x 200, just right of the frozen columns.
        const int to = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth();
        horizontalScrollBar()->setValue(to);
    }
    return current;
}

void FrozenGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // Cells in frozen columns are always on screen in the overlay, so no scrolling is done for
    // them.
    if (index.column() >= count_) QTableView::scrollTo(index, hint);
}

bool FrozenGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        auto* me = static_cast<QMouseEvent*>(event);
        const bool header = watched == horizontalHeader()->viewport() || watched == frozen_->horizontalHeader()->viewport();
        if (header) {
            emit RowDoubleClicked(-2);
        } else {
            const QTableView* view = watched == frozen_->viewport() ? frozen_ : this;
            // Uses the view the click landed in, because the position is in that viewport's
            // coordinates.
            const QModelIndex at = view->indexAt(me->position().toPoint());
            emit RowDoubleClicked(at.isValid() ? at.row() : -1);
        }
        // The event is consumed, so the views never handle the double click themselves.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

}  // namespace kp
