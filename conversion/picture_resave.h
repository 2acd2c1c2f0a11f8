// The picture's way through HandWriteDll: written to a new private file in the conversion's own
// folder of the picture workspace, re-saved in place by SaveGifAsGif, and read back.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace vizizovive {

// Where a picture lies: in its buffer, or in a room of the record's own memory (the room its
// field's base64 text took, at the start of which unwrapping in place leaves it), so that the
// largest part of a record is not copied. The re-saved picture is read back into the room when
// it fits there, else into the buffer.
class PictureBytes {
  public:
    explicit PictureBytes(std::string &buffer) : buffer(buffer) {}
    PictureBytes(const PictureBytes &) = delete;
    PictureBytes &operator=(const PictureBytes &) = delete;

    // The picture is the first length bytes of the roomSize bytes at room.
    void LieIn(char *roomMemory, std::size_t size, std::size_t length) {
        room = roomMemory;
        roomSize = size;
        inRoom = {room, length};
        lyingInRoom = true;
    }
    // The picture is now bytes, read into the room or into the buffer.
    void Became(std::string_view bytes) {
        lyingInRoom = room != nullptr && bytes.data() == room;
        inRoom = lyingInRoom ? bytes : std::string_view();
    }

    std::string_view Bytes() const { return lyingInRoom ? inRoom : std::string_view(buffer); }
    char *Memory() { return lyingInRoom ? room : &buffer[0]; }
    char *Room() const { return room; }
    std::size_t RoomSize() const { return roomSize; }
    std::string &Buffer() { return buffer; }

  private:
    std::string &buffer;
    char *room = nullptr;
    std::size_t roomSize = 0;
    std::string_view inRoom;
    bool lyingInRoom = false;
};

// Replaces the picture with what the re-saver left in the file: the re-saved picture, or the
// same bytes when it could not re-save them, which are embedded so, with a trace line that says
// so and why. resaverResult is what SaveGifAsGif returned, and systemError the system's error
// it left where it failed (0 for none). 105 when no unique name can be made for the file.
Status ResavePicture(PictureBytes &picture, int &resaverResult, int &systemError);

// Why the re-saver kept a picture as it was, from what SaveGifAsGif returned (not HW_OK), and
// the system's reason where it gave one (0: none).
std::string PictureKeptReason(int resaverResult, int systemError);

}  // namespace vizizovive
