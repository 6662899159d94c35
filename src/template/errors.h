#pragma once

#include <stdexcept>
#include <string>

namespace velvane::tmpl {

// A template that cannot be used as it stands. The text is meant for the user as is.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The workbook has no sheet named Config in any letter case.
class MissingConfigSheetError : public TemplateError {
public:
    MissingConfigSheetError();
};

// A Config cell that must hold a number holds something else.
class ConfigNumberError : public TemplateError {
public:
    using TemplateError::TemplateError;
};

}  // namespace velvane::tmpl
