#pragma once

#include "document/EstimateView.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

// The view of a document under test: it answers as the case sets and notes what it was asked.
class TestView : public EstimateView {
public:
    zmio::EstimateWindowContext context; // what WindowState answers
    int windowAsked = 0;
    bool mayStore = true; // LineMayBeStored
    bool entryPending = false;
    int aboutToStore = 0; // LineAboutToBeStored calls
    int storedElsewhere = 0; // what LineAboutToBeStored returned, run once the line stood
    int levelFull = 0; // LevelFull calls
    QStringList refusals; // LineRefused
    std::function<void()> whenRefused; // runs as LineRefused shows its box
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
    std::function<void()> LineAboutToBeStored() override
    {
        ++aboutToStore;
        return [this] { ++storedElsewhere; };
    }
    void LineRefused(const QString &reason) override
    {
        refusals << reason;
        if (whenRefused)
            whenRefused();
    }
    void LevelFull() override { ++levelFull; }
    void Busy(bool on) override { busy += on ? 1 : 0; }
};
