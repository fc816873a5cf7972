/*
 * Holds the crawl tasks as a four-column table model (address, state, pages, pictures) over a
 * vector of Task, shown by the main window's view. Rows are added only through Append, which
 * refuses an address that is already listed, comparing after trimming. Dropped links or text are
 * turned into addresses and passed on through addressesDropped. The drop itself never inserts
 * rows, so dropped addresses take the same path as typed ones. State text, the red colour for
 * failures and the right-aligned counts are all worked out in data on each request.
 */
#include "app/gui/TaskList.h"

#include <QColor>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

namespace gui {

int TaskList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_tasks.size());
}

int TaskList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TaskList::StateText(const Task& task)
{
    switch (task.state) {
    case Task::State::Waiting:
        return QStringLiteral("等待");
    case Task::State::Running:
        // With page 3 of last 10 this gives "抓取中 第 3/10 页". While last is still 0 the page count
        // is left out.
        if (task.last > 0)
            return QStringLiteral("抓取中 第 %1/%2 页").arg(task.page).arg(task.last);
        return QStringLiteral("抓取中");
    case Task::State::Done:
        return QStringLiteral("完成");
    case Task::State::Failed:
        return task.reason.isEmpty() ? QStringLiteral("失败")
                                     : QStringLiteral("失败：%1").arg(task.reason);
    case Task::State::Stopped:
        return QStringLiteral("已停止");
    }
    return {};
}

QVariant TaskList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Task& t = m_tasks[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Address:
            // With a title, the cell shows title and address on one line with two blanks between
            // them, and the tool tip puts them on two lines.
            if (t.title.isEmpty())
                return t.address;
            return role == Qt::DisplayRole ? QStringLiteral("%1  %2").arg(t.title, t.address)
                                           : QStringLiteral("%1\n%2").arg(t.title, t.address);
        case StateColumn:
            return StateText(t);
        case Pages:
            return t.pages;
        case Pictures:
            return t.pictures;
        default:
            return {};
        }
    }
    // Only the state cell of a failed task turns red. The other cells keep the view's colour.
    if (role == Qt::ForegroundRole && index.column() == StateColumn &&
        t.state == Task::State::Failed)
        return QColor(255, 0, 0);
    if (role == Qt::TextAlignmentRole && (index.column() == Pages || index.column() == Pictures))
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TaskList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Address:
        return QStringLiteral("帖子地址");
    case StateColumn:
        return QStringLiteral("状态");
    case Pages:
        return QStringLiteral("页数");
    case Pictures:
        return QStringLiteral("图片");
    default:
        return {};
    }
}

Qt::ItemFlags TaskList::flags(const QModelIndex& index) const
{
    // Drop-enabled is added for every index, the invalid one included, so a drop on the empty area
    // below the rows is accepted too.
    Qt::ItemFlags f = QAbstractTableModel::flags(index) | Qt::ItemIsDropEnabled;
    return f;
}

QStringList TaskList::mimeTypes() const
{
    return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

Qt::DropActions TaskList::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool TaskList::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                               const QModelIndex&) const
{
    // Any link or text is allowed here. Whether it holds an address is decided in dropMimeData.
    return data != nullptr && (data->hasUrls() || data->hasText());
}

bool TaskList::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                            const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QStringList addresses;
    // When a drop carries both links and text, only the links are used.
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            if (!url.isEmpty())
                addresses << url.toString();
        }
    } else {
        addresses = AddressesIn(data->text());
    }
    // Nothing usable means the drop is refused, and no signal is sent.
    if (addresses.isEmpty())
        return false;
    emit addressesDropped(addresses);
    // The model is changed by whoever takes the addresses, not by the view.
    return false;
}

bool TaskList::Contains(const QString& address) const
{
    const QString wanted = address.trimmed();
    for (const Task& t : m_tasks) {
        if (t.address.trimmed() == wanted)
            return true;
    }
    return false;
}

bool TaskList::Append(const QString& address)
{
    if (Contains(address))
        return false;
    const int row = rowCount();
    beginInsertRows({}, row, row);
    Task task;
    // The address is stored untrimmed.
    task.address = address;
    m_tasks.push_back(task);
    endInsertRows();
    return true;
}

void TaskList::Remove(int row)
{
    // An out-of-range row is ignored rather than erased.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    m_tasks.erase(m_tasks.begin() + row);
    endRemoveRows();
}

void TaskList::Clear()
{
    beginResetModel();
    m_tasks.clear();
    endResetModel();
}

QStringList TaskList::AddressesIn(const QString& text)
{
    QStringList addresses;
    // Splits on runs of CR and LF, so "a\r\n\r\n b \n" gives "a" and "b". Blanks inside a line are
    // kept.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const QString address = line.trimmed();
        if (!address.isEmpty())
            addresses << address;
    }
    return addresses;
}

} // namespace gui
