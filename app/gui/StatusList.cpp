#include "app/gui/StatusList.h"

#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace gui {

namespace {

// Failures in the palette's red; everything else in the list's own text
// colour (black on white in the default palette).
const QColor kFailureColour(255, 0, 0);

} // namespace

int StatusLines::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant StatusLines::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Entry& e = m_lines[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: {
        // An address has no blanks to wrap at: a zero-width space after each
        // '/', '?' and '&' lets a long one wrap there too (shown only; the
        // line copies as it is).
        QString shown = e.text;
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"))
            .replace(QLatin1Char('?'), QStringLiteral("?\u200B"))
            .replace(QLatin1Char('&'), QStringLiteral("&\u200B"));
        return shown;
    }
    case Qt::ToolTipRole:
        return e.text;
    case Qt::ForegroundRole:
        if (e.kind == Kind::Error)
            return kFailureColour;
        return {};
    default:
        return {};
    }
}

void StatusLines::Add(const QString& text, Kind kind)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (rowCount() >= kMaxLines) {
        const int drop = rowCount() - kMaxLines + 1;
        beginRemoveRows({}, 0, drop - 1);
        m_lines.erase(m_lines.begin(), m_lines.begin() + drop);
        endRemoveRows();
    }
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_lines.push_back({line, kind});
    endInsertRows();
}

void StatusLines::Clear()
{
    beginResetModel();
    m_lines.clear();
    endResetModel();
}

QString StatusLines::Line(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return m_lines[static_cast<std::size_t>(row)].text;
}

StatusLines::Kind StatusLines::KindOf(int row) const
{
    return m_lines.at(static_cast<std::size_t>(row)).kind;
}

StatusList::StatusList(QWidget* parent) : QListView(parent), m_lines(this)
{
    setModel(&m_lines);
    setWordWrap(true);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Many lines arrive at a time: laid out in batches, and the view follows
    // once per batch rather than once per line.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    m_follow.setSingleShot(true);
    m_follow.setInterval(0);
    connect(&m_follow, &QTimer::timeout, this, &QAbstractItemView::scrollToBottom);
    // The newest line stays in view unless the user scrolled up to read.
    connect(&m_lines, &QAbstractItemModel::rowsInserted, this, [this] {
        QScrollBar* bar = verticalScrollBar();
        if (bar->value() >= bar->maximum() - 4 && !m_follow.isActive())
            m_follow.start();
    });
}

QString StatusList::SelectedText() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    if (rows.isEmpty()) {
        for (int i = 0; i < m_lines.rowCount(); ++i)
            lines << m_lines.Line(i);
    } else {
        for (const QModelIndex& index : rows)
            lines << m_lines.Line(index.row());
    }
    return lines.join(QLatin1Char('\n'));
}

void StatusList::CopySelection() const
{
    QApplication::clipboard()->setText(SelectedText());
}

void StatusList::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void StatusList::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(QStringLiteral("复制"), this, &StatusList::CopySelection);
    copy->setShortcut(QKeySequence::Copy);
    menu.addAction(QStringLiteral("全选"), this, &QAbstractItemView::selectAll);
    menu.exec(event->globalPos());
}

} // namespace gui
