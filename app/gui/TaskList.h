// The task list: one row per task with its address (and the thread's title
// once known), its state, the pages and pictures it saved. Addresses come
// typed, pasted (several lines at once) or dropped from a browser; an
// address already listed is refused.
#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <string>
#include <vector>

namespace gui {

struct Task {
    enum class State { Waiting, Running, Done, Failed, Stopped };
    QString address; // as the user gave it
    QString title;   // the thread's title, once its first page is read
    State state = State::Waiting;
    int page = 0; // the page being saved, of `last`
    int last = 0;
    int pages = 0;    // pages saved by the last run of the task
    int pictures = 0; // pictures saved by it
    QString reason;   // why it failed
    // What the task saved (empty: nothing known).
    QString folder;
    QString indexPage;
    QString book;

    // The task is crawled by the next start.
    bool Runnable() const { return state != State::Done && state != State::Running; }
};

class TaskList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Address, StateColumn, Pages, Pictures, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Dropped links and text add tasks (addressesDropped says which).
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // Appends a task; false when the address is listed already.
    bool Append(const QString& address);
    bool Contains(const QString& address) const;
    void Remove(int row);
    void Clear();
    const Task& At(int row) const { return m_tasks.at(static_cast<std::size_t>(row)); }
    // Changes row through change, then shows it.
    template <class F> void Update(int row, F change)
    {
        if (row < 0 || row >= rowCount())
            return;
        change(m_tasks[static_cast<std::size_t>(row)]);
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }

    // The state as the list shows it ("失败：reason", "抓取中 第 n/N 页").
    static QString StateText(const Task& task);
    // The addresses in pasted or dropped text: one per line, blanks around
    // them dropped, empty lines skipped.
    static QStringList AddressesIn(const QString& text);

signals:
    void addressesDropped(const QStringList& addresses);

private:
    std::vector<Task> m_tasks;
};

} // namespace gui
