#pragma once

#include "core/Fixed.h"

#include <QString>

#include <array>
#include <vector>

class DataSet;

// The figures of the amount display: the cover's amounts, cost and margin, the cost
// categories, tax and tax-included amount by the cover's tax handling, the labour-factor
// totals and labour cost, and on a bill the billing figures.
struct AmountFigures {
    Fixed kin; // fKin
    Fixed zei; // fZei
    Fixed genka; // fGenka
    Fixed teiKin; // fTeiKin
    Fixed zai, rKin, kKin, ta0Kin; // fZai, fRKin, fKKin, fTa0Kin
    std::array<Fixed, 4> taKin {}; // fTa1Kin … fTa4Kin
    std::array<QString, 4> categoryNames; // settings fBunMei1 … fBunMei4
    Fixed souKin; // fSouKin
    Fixed buKin, buKin2; // fBuKin, fBuKin2
    Fixed roumu1; // fRoumu1
    Fixed zenSei, nyukin; // fZenSei, fNyukin
    int taxMode = 0; // fZSyori
    int taxRate = 0; // fZRitsu
    int taxRounding = 0; // fZHasu
    int printTitle = 0; // fPHyo: 2 a bill
    int amountRounding = 1; // the window's copy of fKinHa

    // From the current rows of a cover (Z9KENMEI.DB) and the settings record (Z9drv.DB), read
    // leniently: a value that is no number counts as 0.
    static AmountFigures read(DataSet &cover, DataSet &settings, int amountRounding);
};

struct AmountDisplayRow {
    QString caption;
    QString value;
};

// The rows the display shows: 19, and 23 on a bill. Every division is guarded: a profit rate
// over an amount of 0 shows "0%" (and nothing at all while fKin is 0).
std::vector<AmountDisplayRow> AmountDisplayRows(const AmountFigures &figures);
