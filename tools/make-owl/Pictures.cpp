#include "Pictures.h"

namespace owl {

bool writePictures(const QString&)
{
    return false;
}

} // namespace owl
