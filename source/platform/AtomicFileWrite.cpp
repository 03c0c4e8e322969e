#include "platform/AtomicFileWrite.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <cstdio>
 #include <cstring>
#endif

namespace platform
{
    namespace
    {
        // Beside the target, hidden, with a random part; short enough that a long target name
        // still leaves room for it.
        juce::File temporarySibling (const juce::File& target)
        {
            const auto base = "." + target.getFileNameWithoutExtension().substring (0, 96) + "_temp"
                            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt());
            return target.getParentDirectory().getNonexistentChildFile (base, target.getFileExtension(), false);
        }

        juce::String lastSystemError()
        {
           #if JUCE_WINDOWS
            return "error " + juce::String ((int) GetLastError());
           #else
            return std::strerror (errno);
           #endif
        }
    }

    StagedFile::StagedFile (juce::File targetFile) : target (std::move (targetFile)) {}

    StagedFile::~StagedFile()
    {
        if (! committed && temporary != juce::File())
            temporary.deleteFile();
    }

    juce::Result StagedFile::fail (const juce::String& reason)
    {
        if (temporary != juce::File())
            temporary.deleteFile();
        temporary = juce::File();
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": " + reason);
    }

    juce::Result StagedFile::write (const void* data, size_t size)
    {
        jassert (! written);

        if (target == juce::File())
            return juce::Result::fail ("cannot write: no file name");
        if (target.isDirectory())
            return fail ("it is a folder");
        if (! target.getParentDirectory().isDirectory())
            return fail ("no such folder");

        temporary = temporarySibling (target);

        {
            juce::FileOutputStream out (temporary);
            if (out.failedToOpen())
                return fail (out.getStatus().getErrorMessage());

            // Chunks keep each write's failure close to its cause; JUCE reports a short write
            // only through write()'s result.
            const auto* bytes = static_cast<const char*> (data);
            for (size_t done = 0; done < size;)
            {
                const auto chunk = juce::jmin (size - done, (size_t) 1 << 20);
                if (! out.write (bytes + done, chunk))
                    return fail (out.getStatus().failed() ? out.getStatus().getErrorMessage()
                                                          : "the disk is full or the file is too large");
                done += chunk;
            }

            // Writes what is buffered and waits for the disk; a failure here only shows in the status.
            out.flush();
            if (out.getStatus().failed())
                return fail (out.getStatus().getErrorMessage());
        }

        // flush() drops the result of its last buffered write: the size tells.
        if (temporary.getSize() != (juce::int64) size)
            return fail ("the disk is full or the file is too large");

        written = true;
        return juce::Result::ok();
    }

    juce::Result StagedFile::commit()
    {
        if (! written || committed)
            return fail ("nothing was written");

       #if JUCE_WINDOWS
        const bool moved = MoveFileExW (temporary.getFullPathName().toWideCharPointer(),
                                        target.getFullPathName().toWideCharPointer(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
       #else
        // rename() replaces the target in one step: no moment without a file.
        const bool moved = std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
       #endif

        if (! moved)
            return fail (lastSystemError());

        committed = true;
        return juce::Result::ok();
    }

    juce::Result replaceFileAtomically (const juce::File& target, const void* data, size_t size)
    {
        StagedFile file (target);
        const auto written = file.write (data, size);
        return written.failed() ? written : file.commit();
    }
}
