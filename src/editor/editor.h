#pragma once

#include "host/form.h"

// The verse editor.
class Editor final : public Form {
    Q_OBJECT
public:
    explicit Editor(FormContext &context);

    void Form_Load() override;
};
