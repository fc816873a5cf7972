// The status list: one time-stamped line per row, failures in red, the
// newest line kept in view. Lines wrap to the list's width (the whole line
// is visible, also as a tool tip), can be selected and copied (Ctrl+C, the
// context menu). Below the lines, a live line shows the download in flight.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QTimer>

#include <vector>

class QLabel;

namespace gui {

class StatusLines : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Status, Error, Summary };
    // Lines kept at most; the oldest go first (a crawl of thousands of pages
    // keeps its last lines).
    static constexpr int kMaxLines = 20000;

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Appends text (line ends become blanks).
    void Add(const QString& text, Kind kind);
    void Clear();
    QString Line(int row) const;
    Kind KindOf(int row) const;

private:
    struct Entry {
        QString text;
        Kind kind;
    };
    std::vector<Entry> m_lines;
};

class StatusList : public QListView {
    Q_OBJECT
public:
    explicit StatusList(QWidget* parent = nullptr);
    StatusLines& Lines() { return m_lines; }
    // The selected lines (all when none is selected), one per line.
    QString SelectedText() const;
    void CopySelection() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    StatusLines m_lines;
    QTimer m_follow; // scrolls to the newest line once the lines are in
};

} // namespace gui
