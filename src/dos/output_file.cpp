// SPDX-License-Identifier: MIT
#include "dos/output_file.h"

#include "dos/checked_output.h"
#include "dos/replacement_file.h"

namespace cord {

std::unique_ptr<OutputFile> ReplacingOutputs::Begin(DosDrives& drives, std::string_view dos_name,
                                                    OutputBegin begin) const {
  return std::make_unique<ReplacementFile>(drives, dos_name, begin);
}

std::unique_ptr<OutputFile> CheckingOutputs::Begin(DosDrives& drives, std::string_view dos_name,
                                                   OutputBegin) const {
  return std::make_unique<CheckedOutput>(drives, dos_name);
}

}  // namespace cord
