/*
 * Offers the converter model's rows to Qt's item views and turns each row's status into text, byte
 * counts and tooltips. Nothing is cached: data() looks the row up in the converter model on every
 * call, choosing first by column and then by role. The constructor translates that model's two
 * change signals into the ones views listen for, and the converter model must outlive this object
 * because only a reference is held.
 */
#include "Converter/Views/ConverterTableModel.h"

#include "Converter/ConverterModel.h"
#include "UI/Formatters.h"
#include "UI/Wording.h"

#include <QLocale>

namespace tavrelo::app {

namespace {

using Kind = ConverterModel::RowStatus::Kind;

QString lastComponent(const std::string& path) { return Formatters::displayName(QString::fromStdString(path)); }

// Without a result there are no warnings to read, so the text is empty, the same as for a result
// without warnings.
QString warningsText(const ConverterModel::RowStatus& status) {
    if (!status.result) return {};
    QStringList lines;
    for (ConversionWarning w : status.result->warnings) lines << ConverterModel::message(w);
    return lines.join(QLatin1Char('\n'));
}

/// What the Result cell says, as one text (its tooltip, and what item-view
/// readers such as assistive technology get).
QString statusText(const ConverterModel::Row& row) {
    const auto& status = row.status;
    switch (status.kind) {
    case Kind::pending: return Wording::text("Pending");
    case Kind::converting: return Wording::text("Converting…");
    case Kind::cancelled: return Wording::text("Cancelled");
    // A failure that carries no error gives an empty text rather than a dereference of an empty
    // optional.
    case Kind::failed: return status.error ? ConverterModel::message(*status.error) : QString();
    case Kind::done: {
        if (!status.result) return {};
        const QString size = Formatters::byteCount(status.result->outputByteCount, QLocale());
        const QString percent = SavingsText::percent(row.item.byteCount, status.result->outputByteCount);
        // The space is added only along with a percent, so a size standing alone has no trailing
        // blank.
        return percent.isEmpty() ? size : size + QLatin1Char(' ') + percent;
    }
    }
    return {};
}

} // namespace

ConverterTableModel::ConverterTableModel(ConverterModel& model, QObject* parent)
    : QAbstractTableModel(parent), model_(model) {
    // A reset makes views drop their indexes and selection and read everything again, so code that
    // wants to keep a selection has to remember identifiers from idAt() rather than indexes.
    connect(&model_, &ConverterModel::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Positions outside the current list are skipped, so no signal carries an invalid index. No
    // roles are named in dataChanged, which tells views that any of them may differ; a new status
    // can alter the text, kind, warnings and tooltip together.
    connect(&model_, &ConverterModel::rowStatusesChanged, this, [this](const QList<int>& positions) {
        const int count = rowCount();
        for (int row : positions)
            if (row >= 0 && row < count) Q_EMIT dataChanged(index(row, result), index(row, result));
    });
}

int ConverterTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a view is asking for a cell's children, and a flat table has none.
    return parent.isValid() ? 0 : int(model_.rows().size());
}

int ConverterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnCount_; }

std::optional<Uuid> ConverterTableModel::idAt(int row) const {
    // The check comes before the cast to std::size_t, which would turn -1 into a huge position.
    if (row < 0 || row >= rowCount()) return std::nullopt;
    return model_.rows()[std::size_t(row)].item.id;
}

QVariant ConverterTableModel::data(const QModelIndex& index, int role) const {
    // The row is compared with the present count because an index may have been made when the list
    // was longer.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const ConverterModel::Row& row = model_.rows()[std::size_t(index.row())];
    switch (index.column()) {
    case name:
        if (role == Qt::DisplayRole) return lastComponent(row.item.url);
        if (role == relativeDirectoryRole) return QString::fromStdString(row.item.relativeDirectory);
        if (role == Qt::ToolTipRole && !row.item.relativeDirectory.empty())
            return QString::fromStdString(row.item.relativeDirectory);
        break;
    case format:
        if (role == Qt::DisplayRole) return ConverterTexts::formatColumn(row.item.typeIdentifier);
        break;
    case size:
        if (role == Qt::DisplayRole) return Formatters::byteCount(row.item.byteCount, QLocale());
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignVCenter | Qt::AlignLeft);
        break;
    case result:
        switch (role) {
        case Qt::DisplayRole: return statusText(row);
        case statusKindRole: return int(row.status.kind);
        case warningsRole: return warningsText(row.status);
        // This role and the percent role give separately the two parts that statusText() joins, so
        // they can be drawn apart. Both depend on a result being present, not on the status kind.
        case outputSizeRole:
            return row.status.result ? Formatters::byteCount(row.status.result->outputByteCount, QLocale())
                                     : QString();
        case percentRole:
            return row.status.result ? SavingsText::percent(row.item.byteCount, row.status.result->outputByteCount)
                                     : QString();
        case Qt::ToolTipRole:
            // The written name (the writer may have numbered it); a failure's whole message.
            if (row.status.kind == Kind::done && row.status.result) return lastComponent(row.status.result->output);
            // The cell's own text serves as the tooltip, so a message too long for the column can
            // still be read. Other kinds have no tooltip.
            if (row.status.kind == Kind::failed) return statusText(row);
            return {};
        default: break;
        }
        break;
    default: break;
    }
    return {};
}

QVariant ConverterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
    case name: return Wording::text("Name");
    case format: return Wording::text("Format");
    case size: return Wording::text("Size");
    case result: return Wording::text("Result");
    default: return {};
    }
}

} // namespace tavrelo::app
