#pragma once
// The bar across the top of the converter window, in two faces: while a
// batch runs, its progress ("3 of 10" and a bar) and Cancel; otherwise the
// last batch's summary with the reveal button, then Clear, "Add Images…" and
// Convert. It changes nothing itself: each button calls the model.

#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedWidget;

namespace tavrelo::app {

class ConverterModel;
class IconButton;
class PillButton;
class SummaryText;
class ToolbarSeparator;

class ConverterTopBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 48;

    explicit ConverterTopBar(ConverterModel& model, QWidget* parent = nullptr);

    QStackedWidget* faces() const { return faces_; }
    QWidget* runningFace() const { return running_; }
    QWidget* idleFace() const { return idle_; }
    QProgressBar* progressBar() const { return progress_; }
    QLabel* progressLabel() const { return progressText_; }
    PillButton* cancelButton() const { return cancel_; }
    SummaryText* summaryText() const { return summary_; }
    IconButton* revealButton() const { return reveal_; }
    ToolbarSeparator* summarySeparator() const { return separator_; }
    IconButton* clearButton() const { return clear_; }
    PillButton* addButton() const { return add_; }
    PillButton* convertButton() const { return convert_; }

public Q_SLOTS:
    void refresh();

private:
    ConverterModel& model_;
    QStackedWidget* faces_;
    QWidget* running_;
    QWidget* idle_;
    QProgressBar* progress_;
    QLabel* progressText_;
    PillButton* cancel_;
    SummaryText* summary_;
    IconButton* reveal_;
    ToolbarSeparator* separator_;
    IconButton* clear_;
    PillButton* add_;
    PillButton* convert_;
};

} // namespace tavrelo::app
