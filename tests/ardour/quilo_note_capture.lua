ardour {
	["type"]    = "dsp",
	name        = "Quilo Note Capture",
	category    = "Utility",
	license     = "MIT",
	author      = "Halvo",
	description = [[Keeps the time, key, velocity and channel of the note-ons that pass]]
}

local max_notes = 256

function dsp_ioconfig ()
	return { { midi_in = 1, midi_out = 1, audio_in = -1, audio_out = -1 } }
end

function dsp_init (rate)
	self:shmem():allocate (1 + 4 * max_notes)
	self:shmem():clear ()
	samples = 0
end

function dsp_configure (ins, outs)
	n_out = outs
end

function dsp_runmap (bufs, in_map, out_map, n_samples, offset)
	ARDOUR.DSP.process_map (bufs, n_out, in_map, out_map, n_samples, offset)
	local ib = in_map:get (ARDOUR.DataType ("midi"), 0)
	if ib ~= ARDOUR.ChanMapping.Invalid then
		local shm = self:shmem ():to_int (0):array ()
		for _, e in pairs (bufs:get_midi (ib):table ()) do
			local d = e:buffer ():array ()
			if e:size () == 3 and (d[1] & 0xf0) == 0x90 and d[3] > 0 and shm[1] < max_notes then
				local n = shm[1]
				shm[2 + 4 * n] = samples + e:time ()
				shm[3 + 4 * n] = d[2]
				shm[4 + 4 * n] = d[3]
				shm[5 + 4 * n] = (d[1] & 0x0f) + 1
				shm[1] = n + 1
			end
		end
	end
	samples = samples + n_samples
end
