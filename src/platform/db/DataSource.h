#pragma once

#include "platform/db/DataSet.h"

#include <QObject>

// The hook between a data set and whatever shows it (data-aware controls, grids, master
// links). Every data source attached to a data set hears its changes while Enabled and
// while the data set's controls are not disabled.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;

    ::DataSet *DataSet() const { return dataSet_; }
    void SetDataSet(::DataSet *dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled); // enabling tells the listeners the data set changed
    DataSetState State() const;

signals:
    // OnDataChange: field is the changed field, or null when the record, the
    // rows or the current position changed.
    void dataChange(Field *field);
    // The data set's State changed (browse, edit, insert, opened, closed).
    void stateChange();
    // Before a post: controls write their pending text into the fields.
    void updateData();
    // The same changes with their kind, for grids that tell scrolls from data changes.
    void dataEvent(DataEvent event, Field *field);

private:
    friend class DataSet;
    void dataSetEvent(DataEvent event, Field *field);
    void dataSetStateChanged();
    void dataSetUpdateData();

    ::DataSet *dataSet_ = nullptr;
    bool enabled_ = true;
};
