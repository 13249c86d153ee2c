! Reads a plot file (PLOT) or a driver-record file (RECORD) with plain unformatted READs and
! prints it: the (x, y, code) triples of the plot records and the number of end records, or
! each record's tag and words.
program plotread
  implicit none
  character(len=16) :: mode
  character(len=4096) :: path
  character(len=4) :: tag
  real :: w(200), ends(200), carry(3)
  integer :: iw(280)
  integer :: i, ios, nend, ncarry, nrec

  call get_command_argument(1, mode)
  call get_command_argument(2, path)
  open (10, file=trim(path), form='unformatted', access='sequential', status='old', &
        action='read', iostat=ios)
  if (ios /= 0) stop 2
  if (mode == 'PLOT') then
    ends = [(-real(i), i = 1, 200)]
    nend = 0
    ncarry = 0
    do
      read (10, iostat=ios) w
      if (ios /= 0) exit
      if (all(w == ends)) then
        nend = nend + 1
        cycle
      end if
      do i = 1, 200
        ncarry = ncarry + 1
        carry(ncarry) = w(i)
        if (ncarry == 3) then
          write (*, '(3F12.4)') carry
          ncarry = 0
        end if
      end do
    end do
    write (*, '(A,I6)') ' END RECORDS', nend
  else
    nrec = 0
    do
      read (10, iostat=ios) iw
      if (ios /= 0) exit
      nrec = nrec + 1
      tag = transfer(iw(1), tag)
      write (*, '(A,I6,1X,A4)') ' RECORD', nrec, tag
      write (*, '(10I12)') iw(2:280)
    end do
  end if
  close (10)
end program plotread
