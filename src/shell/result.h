#pragma once

#include <string>
#include <utility>

#include "error.h"

namespace ovrel::shell {

// Why a shell operation failed, as a plain text fit for the page or standard error.
struct Failure {
    explicit Failure(std::string text_)
        : text(std::move(text_))
    {
    }
    std::string text;
};

template<typename T>
using ShellResult = Result<T, Failure>;

}
