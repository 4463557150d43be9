#pragma once

#include <QAbstractTableModel>

class ImportPreview;

// The rows of a statement preview as the preview window's grid shows them: a tick,
// the movement's date, text and amount, what will be written, and its state
// ("già presente", unreadable with the reason). Ticks, categories and counterparts
// changed in the grid go straight to the preview.
class ImportRowsModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportRowsModel)
public:
    enum Column {
        ColTick,
        ColData,
        ColTesto,
        ColEntrate,
        ColUscite,
        ColOperazione,
        ColCategoria,
        ColControparte,
        ColStato,
        ColumnCount
    };

    explicit ImportRowsModel(ImportPreview &preview, QObject *parent = nullptr);

    // After the preview was built again.
    void reload();
    // The state column's text of a row.
    QString stateText(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    void ticksChanged();

private:
    ImportPreview &m_preview;
};
