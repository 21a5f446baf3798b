/*
 * Turns a stored settlement row into five cell strings and stores them in a list item's data
 * roles, along with the seq_no and the shading flag. `Delegate` reads those roles back to paint
 * the fills, the texts, the selection and the focus frame. `SeqNo` recovers a row's tag for
 * lookups. The item's display text is the spoken form, while painting uses the cell texts.
 */
#include "history/HistoryRows.h"

#include <QListWidget>
#include <QPainter>

namespace HistoryRows {

// The columns touch: 5+135=140, 140+100=240, 240+75=315 and 315+200=515, so a row ends at 615.
const std::array<Cell, kCellCount> kCells = {{
    {5, 135, Qt::AlignLeading | Qt::AlignVCenter},
    {140, 100, Qt::AlignHCenter | Qt::AlignVCenter},
    {240, 75, Qt::AlignHCenter | Qt::AlignVCenter},
    {315, 200, Qt::AlignLeading | Qt::AlignVCenter},
    {515, 100, Qt::AlignTrailing | Qt::AlignVCenter},
}};

// In Qt, `AlignLeading` and `AlignTrailing` equal left and right before mirroring. For example,
// the first cell (x 5, width 135) gives a text rectangle from 7 with width 133. Centred cells keep
// the full cell.
QRect Cell::LabelRect() const
{
    // Texts keep two pixels off the cell's edge they are aligned to.
    if (alignment & Qt::AlignLeading)
        return QRect(x + 2, 0, width - 2, kRowHeight);
    if (alignment & Qt::AlignTrailing)
        return QRect(x - 2, 0, width - 2, kRowHeight);
    return QRect(x, 0, width, kRowHeight);
}

QStringList CellTexts(const StoredSettlement& stored, JournalMark mark)
{
    QString status = SettlementStatusListText(stored.row.status);
    // A journal mark replaces the stored status text; it does not change the stored status.
    if (mark == JournalMark::RefundWaiting)
        status = kRefundWaitingText;
    else if (mark == JournalMark::RefundUnknown)
        status = kRefundUnknownText;
    return {stored.row.date, SettlementTypeListText(stored.row.type), status, stored.row.tracking, stored.row.yen};
}

QString SpokenText(const QStringList& cellTexts)
{
    QStringList said;
    for (const QString& text : cellTexts)
        if (!text.isEmpty())
            said << text;
    // Empty cells are skipped before joining, so a row with no tracking id is read as four parts
    // separated by ", ".
    return said.join(QStringLiteral(", "));
}

QListWidgetItem* AddRow(QListWidget* list, const QStringList& cellTexts, std::int64_t seqNo, bool shaded)
{
    auto* item = new QListWidgetItem;
    const QString spoken = SpokenText(cellTexts);
    // The plain display text also serves keyboard search in the list, while the delegate paints
    // from `CellTextsRole`.
    item->setText(spoken);
    item->setData(Qt::AccessibleTextRole, spoken);
    item->setData(SeqNoRole, QVariant::fromValue<qint64>(seqNo));
    item->setData(CellTextsRole, cellTexts);
    item->setData(ShadedRole, shaded);
    // Width 515+100 = 615, matching `Delegate::sizeHint`.
    item->setSizeHint(QSize(kCells.back().x + kCells.back().width, kRowHeight));
    list->addItem(item);
    return item;
}

std::int64_t SeqNo(const QListWidgetItem* item)
{
    // A null item gives 0.
    return item ? item->data(SeqNoRole).value<qint64>() : 0;
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const QRect row = option.rect;
    // The chosen row must be plain to see; the cells' light fills lie over it.
    if (option.state & QStyle::State_Selected)
        painter->fillRect(row, QColor(0xB8, 0xD4, 0xF4));

    // `fromRgba` reads the constants as ARGB, so the shading keeps its partial transparency.
    const QColor fill = QColor::fromRgba(index.data(ShadedRole).toBool() ? kShadedFill : kPlainFill);
    const QStringList texts = index.data(CellTextsRole).toStringList();
    QFont font = option.font;
    font.setPixelSize(kFontPixels);
    painter->setFont(font);
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
    for (int i = 0; i < kCellCount; ++i) {
        const Cell& cell = kCells[size_t(i)];
        // Cell rectangles are offsets from the row's top-left corner, so they follow scrolling.
        painter->fillRect(QRect(row.left() + cell.x, row.top(), cell.width, kRowHeight), fill);
        const QRect label = cell.LabelRect().translated(row.topLeft());
        // A row with fewer than five stored texts draws the missing cells empty.
        const QString text = i < texts.size() ? texts[i] : QString();
        // `visualAlignment` turns leading and trailing into left or right for the layout
        // direction.
        painter->drawText(label, int(QStyle::visualAlignment(option.direction, cell.alignment)), text);
    }
    // Where the keyboard is, chosen or not: a frame round the whole row.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(QColor::fromRgb(kFocusFrame), 2));
        painter->setBrush(Qt::NoBrush);
        // Insetting by 1 keeps the 2-pixel pen, which is centred on the path, inside the row.
        painter->drawRect(QRectF(row).adjusted(1, 1, -1, -1));
    }
    // Restoring the painter returns its pen, brush and font for the next row.
    painter->restore();
}

QSize Delegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return QSize(kCells.back().x + kCells.back().width, kRowHeight);
}

} // namespace HistoryRows
