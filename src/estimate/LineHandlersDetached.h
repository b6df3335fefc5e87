#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <functional>

class TFrmMis;

// While a command rewrites many lines: the line table's display is suspended and the chosen
// handlers are detached, the line table's and, where asked, the validators of the cover's tax
// rate and tax rounding. Everything is attached again and the display resumed when the scope
// ends, also when the work failed.
class LineHandlersDetached {
public:
    enum Handler : unsigned {
        BeforePost = 0x1,
        AfterPost = 0x2,
        AfterInsert = 0x4,
        AfterCancel = 0x8,
        CoverValidators = 0x10,
    };
    // The full recalculation and the zero-line deletion.
    static constexpr unsigned Recalculation = BeforePost | AfterPost | CoverValidators;

    explicit LineHandlersDetached(TFrmMis &window, unsigned handlers = Recalculation);
    ~LineHandlersDetached();
    LineHandlersDetached(const LineHandlersDetached &) = delete;
    LineHandlersDetached &operator=(const LineHandlersDetached &) = delete;

private:
    TFrmMis &window_;
    unsigned handlers_;
    std::function<void(DataSet &)> beforePost_, afterPost_, afterInsert_, afterCancel_;
    std::function<void(Field &)> rateValidate_, roundingValidate_;
};
