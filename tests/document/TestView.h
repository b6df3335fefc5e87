#pragma once

#include "document/EstimateView.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

// The view of a document under test: it answers as the case sets and notes what it was asked.
class TestView : public EstimateView {
public:
    zmio::EstimateWindowContext context; // what WindowState answers
    int windowAsked = 0;
    bool mayStore = true; // LineMayBeStored
    bool entryPending = false;
    int aboutToStore = 0; // LineAboutToBeStored calls
    QStringList refusals; // LineRefused
    QStringList trashed; // the names MoveToTrash took (the files are removed)
    int busy = 0; // Busy(true) calls

    zmio::EstimateWindowContext WindowState() override
    {
        ++windowAsked;
        return context;
    }
    void StoreViewLayout() override { }
    bool MoveToTrash(const QString &path) override
    {
        trashed << QFileInfo(path).fileName();
        return QFile::remove(path);
    }
    bool EntryPending() override { return entryPending; }
    bool LineMayBeStored() override { return mayStore; }
    void LineAboutToBeStored() override { ++aboutToStore; }
    void LineRefused(const QString &reason) override { refusals << reason; }
    void Busy(bool on) override { busy += on ? 1 : 0; }
};
