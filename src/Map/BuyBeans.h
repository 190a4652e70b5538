// A dialog for buying beans on the purchase layout. Nothing in the game opens it: it shows the
// bean in place of the diamond on its button and closes from either button.
#pragma once

#include "BuyBase.h"

class BuyBeans : public BuyBase {
public:
    void initUI() override;

protected:
    std::string_view who() const override { return "BuyBeans"; }
};
