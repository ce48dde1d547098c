// The bundled interpreter's copy and its command text run in this process, where the host calls
// can be given stand-ins: a plain file that passes for a block device.
#include <filesystem>
#include <string>

#include "interpreter/commands.h"
#include "interpreter/copy.h"
#include "tests/support/file_host_stand_ins.h"
#include "tests/system/folder_fixture.h"

namespace {

class FileCopy : public FolderTest {};

// A block device (a plain file passes for one here, so that this runs as any user) is never
// copied nor copied onto: a whole disk is no backup anyone asked for.
TEST_F(FileCopy, ABlockDeviceIsNeitherCopiedNorCopiedOnto) {
    write_file("disk.img", "disk");
    write_file("a.dat", "kept");
    const BlockDeviceStandIn device(folder.path / "disk.img", 1 << 20);
    EXPECT_EQ(copy_file("disk.img", "DISK.BAK"), CopyOutcome::SOURCE_IS_DEVICE);
    EXPECT_EQ(copy_file("a.dat", "disk.img"), CopyOutcome::TARGET_IS_DEVICE);
    const CommandOutcome from = interpret_command("COPY disk.img DISK.BAK", host_name_context());
    EXPECT_EQ(from.status, 1);
    EXPECT_EQ(from.line, "Cannot copy from a device - disk.img");
    EXPECT_FALSE(std::filesystem::exists("DISK.BAK"));
    EXPECT_EQ(read_file("disk.img"), "disk");
    EXPECT_EQ(read_file("a.dat"), "kept");
}

} // namespace
