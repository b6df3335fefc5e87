/*
 * Keeps both ends of the link between a data set and its listeners in step: the source points at
 * the data set, and the data set lists the source in sources_ until it is detached or destroyed.
 * What the data set reports is passed on as signals while enabled_ is set.
 */
#include "DataSource.h"

#include <algorithm>

DataSource::DataSource(QObject *parent) : QObject(parent) { }

DataSource::~DataSource()
{
    if (dataSet_) {
        auto &list = dataSet_->sources_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

void DataSource::SetDataSet(::DataSet *dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_) {
        auto &list = dataSet_->sources_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->sources_.push_back(this);
    // A disabled source is relinked silently; SetEnabled(true) later sends these same three
    // signals, so its listeners catch up then. Disabling sends nothing.
    if (enabled_) {
        emit stateChange();
        emit dataEvent(DataEvent::DataSetChange, nullptr);
        emit dataChange(nullptr);
    }
}

void DataSource::SetEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (enabled_) {
        emit stateChange();
        emit dataEvent(DataEvent::DataSetChange, nullptr);
        emit dataChange(nullptr);
    }
}

DataSetState DataSource::State() const
{
    return dataSet_ ? dataSet_->State() : DataSetState::Inactive;
}

void DataSource::dataSetEvent(DataEvent event, Field *field)
{
    if (!enabled_)
        return;
    emit dataEvent(event, field);
    emit dataChange(event == DataEvent::FieldChange ? field : nullptr);
}

void DataSource::dataSetStateChanged()
{
    if (enabled_)
        emit stateChange();
}

void DataSource::dataSetUpdateData()
{
    if (enabled_)
        emit updateData();
}
