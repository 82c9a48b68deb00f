! Pushes the records of the preconnected output unit to the file descriptor, so
! that the native side of the differential test can read them after each call.
subroutine nflush()
  flush (6)
end subroutine nflush
