#pragma once
// The file list as Qt's item views read it: the converter model's rows in its
// order, four columns (Name, Format, Size, Result). The rows are read in
// place, never copied. A change of the list resets the model; a change of row
// statuses becomes dataChanged of those rows' Result cells only, so a batch
// over 10,000 rows repaints a cell per event, not the table.

#include "Foundation/Uuid.h"

#include <QAbstractTableModel>

#include <optional>

namespace tavrelo::app {

class ConverterModel;

class ConverterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { name, format, size, result, columnCount_ };
    enum Role {
        /// Name: the relative directory ("" for a file chosen directly).
        relativeDirectoryRole = Qt::UserRole + 1,
        /// Result: the status kind (ConverterModel::RowStatus::Kind as int).
        statusKindRole,
        /// Result: the warnings' messages joined by line feeds ("" without any).
        warningsRole,
        /// Result (done): the written size as a byte count.
        outputSizeRole,
        /// Result (done): the signed percent, "" for an empty listed file.
        percentRole,
    };

    explicit ConverterTableModel(ConverterModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /// The row's identifier, none outside the list.
    std::optional<Uuid> idAt(int row) const;

private:
    ConverterModel& model_;
};

} // namespace tavrelo::app
