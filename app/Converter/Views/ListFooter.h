#pragma once
// Under the file list: the count and total size of the listed images, the
// count per format and, on the right, the note about skipped files. Texts
// come from ConverterTexts; this only lays them out.

#include <QWidget>

class QLabel;

namespace tavrelo::app {

class ConverterModel;

class ListFooter : public QWidget {
    Q_OBJECT
public:
    static constexpr int footerHeight = 32;

    explicit ListFooter(ConverterModel& model, QWidget* parent = nullptr);

    QLabel* countLabel() const { return count_; }
    QLabel* formatsLabel() const { return formats_; }
    QLabel* noteLabel() const { return note_; }

public Q_SLOTS:
    void refresh();

private:
    ConverterModel& model_;
    QLabel* count_;
    QLabel* formats_;
    QLabel* note_;
};

/// The last batch's totals, right-aligned on two lines: the counts, and the
/// bytes saved (or added) when something was converted.
class SummaryText : public QWidget {
    Q_OBJECT
public:
    explicit SummaryText(QWidget* parent = nullptr);
    void setLines(const QStringList& lines);
    QLabel* countsLabel() const { return counts_; }
    QLabel* savingsLabel() const { return savings_; }

private:
    QLabel* counts_;
    QLabel* savings_;
};

} // namespace tavrelo::app
