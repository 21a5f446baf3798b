// One history row as the list holds it: five cells drawn side by side, the
// row's seq_no as its tag, the shading of its cells, and its texts for screen
// readers. The list draws the rows itself (no widget per row), so a search
// over a large history stays quick.
#pragma once

#include "store/SettlementRow.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>

#include <array>
#include <cstdint>

class QListWidget;
class QListWidgetItem;

namespace HistoryRows {

inline constexpr int kRowHeight = 25;
inline constexpr int kCellCount = 5;
inline constexpr int kFontPixels = 14;

// Fills of the cell rectangles: the shading alternates row by row.
inline constexpr unsigned kShadedFill = 0x55E0E0F0;
inline constexpr unsigned kPlainFill = 0x55E0F0E0;
// The frame of the row the keyboard is on.
inline constexpr unsigned kFocusFrame = 0xFF1F4E9A;

struct Cell {
    int x;
    int width;
    Qt::Alignment alignment;
    // The rectangle of the cell's text inside the row.
    QRect LabelRect() const;
};

// date, kind, status, tracking id, amount
extern const std::array<Cell, kCellCount> kCells;

// Item data beyond the display text.
enum Role {
    SeqNoRole = Qt::UserRole,    // qint64: the row's seq_no (the tag)
    CellTextsRole,               // QStringList: the five cell texts
    ShadedRole,                  // bool: which fill the cells take
};

// What the journal says of a paid row beyond its status.
enum class JournalMark {
    None,
    RefundWaiting, // a settled refund waits for the history to take it
    RefundUnknown, // a refund may have been done: the gateway's records tell
};

// The status texts a paid row shows for its marks.
inline const QString kRefundWaitingText = QStringLiteral("返金未記録");
inline const QString kRefundUnknownText = QStringLiteral("返金未確認");

// The five cell texts of a stored row, in column order.
QStringList CellTexts(const StoredSettlement& stored, JournalMark mark = JournalMark::None);

// What a screen reader says for a row: its cell texts, empty cells left out.
QString SpokenText(const QStringList& cellTexts);

// A new row at the end of the list.
QListWidgetItem* AddRow(QListWidget* list, const QStringList& cellTexts, std::int64_t seqNo, bool shaded);

std::int64_t SeqNo(const QListWidgetItem* item);

// Draws a row's cells: their fills, then their texts.
class Delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace HistoryRows
