#pragma once

#include <memory>
#include <string>
#include <utility>

#include "app/i18n/refusal.h"
#include "app/store/record_set.h"
#include "core/errors.h"

namespace app {

// The refusal of one record file, as the user meets it: the reason, then the
// file's name, so that the file can be found in the data folder (nothing is
// written or removed for it). Worded in the language selected when it is
// shown; the start-up code keeps the type of the failure it stands for.
class RecordFileRefusal : public Refusal {
public:
    RecordFileRefusal(const Refusal& reason, const std::string& fileName, const char* failureType);

    std::string message() const override;
    const char* typeName() const noexcept override { return failureType_; }
    const std::string& fileName() const noexcept { return fileName_; }

private:
    std::shared_ptr<const Refusal> reason_;
    std::string fileName_;
    const char* failureType_; // a name of static storage, as typeName() gives it
};

// Refuses the record file `name` for the failure being handled: a refusal
// that names the file already goes on as it is; any other refusal becomes the
// reason; a reader's type or format failure gives the reason of the file's
// kind ("Contato inválido."). Call only from a handler of `failure`.
[[noreturn]] void refuseRecordFile(const std::string& name, const core::Error& failure);

// Runs a step that reads or checks the record file `name`, refusing its
// failure with refuseRecordFile. Failures of the folder rather than of the
// record (a file that cannot be read, a broken generation marker) go on
// unchanged.
template <class Step>
decltype(auto) inRecordFile(const std::string& name, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const core::FileSystemException&) {
        throw;
    } catch (const core::StateError&) {
        throw;
    } catch (const core::Error& failure) {
        refuseRecordFile(name, failure);
    }
}

// The record rules' check of a record set (verifyRecords) for the places a
// user meets its refusal (a backup, a restore, a record read back): the
// refusal names the file that failed.
void verifyRecordFiles(const RecordSet& records);

} // namespace app
